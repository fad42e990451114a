#!/usr/bin/env bash
# A longer soak than CI's: the random walk through the window on the plain, AddressSanitizer
# and ThreadSanitizer builds, the real program closed mid-run many times on the plain and
# AddressSanitizer builds, and the form description fuzzer.
# Usage: tests/soak.sh [sequences per build, default 500] [closes per build, default 500]
#                      [fuzzing seconds, default 600]
set -euo pipefail
cd "$(dirname "$0")/.."
source harness/fail.sh
sequences=${1:-500}
closes=${2:-500}
fuzzing=${3:-600}
seed=$(date +%s)
for count in "$sequences" "$closes" "$fuzzing"; do
    if [ $# -gt 3 ] || ! [[ $count =~ ^[1-9][0-9]{0,5}$ ]]; then
        echo "FAIL: $(where): each count is a whole number from 1 up"$'\n'"usage: $0 [sequences] [closes] [fuzzing seconds]" >&2
        exit 2
    fi
done

for preset in default asan tsan fuzz; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

for preset in default asan tsan; do
    echo "== random walk, $preset build, seeds from $seed"
    env QT_QPA_PLATFORM=offscreen $(cat "build/$preset/tests/sanitizer-offscreen.env") "build/$preset/tests/stress_test" \
        --sequences "$sequences" --steps 60 --seed "$seed"
done
for preset in default asan; do
    echo "== closes mid-run, $preset build"
    tests/e2e/close_soak.sh "build/$preset/thread-sample" "$closes" "$seed"
done
echo "== fuzzing the form description reader for ${fuzzing}s"
tests/fuzz/run.sh build/fuzz/tests/fuzz/form_fuzz "$fuzzing"
echo "PASS: the random walk, $sequences sequences on each of the default, asan and tsan builds; $closes closes mid-run on each of the default and asan builds; ${fuzzing} s of fuzzing"
