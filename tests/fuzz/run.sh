#!/usr/bin/env bash
# Runs the form description fuzzer for a while from the seed corpus that the build writes
# beside it (corpus/, from the form reader's table of faults), without changing it, and prints
# libFuzzer's figures, then a line that starts PASS or FAIL. An input that makes it fail is
# kept in the build tree, in fuzz-artifacts/ next to the fuzzer.
# Usage: run.sh <fuzzer> <seconds> [more libFuzzer flags, -name=value]
# The memory limits: the largest window a description may ask for takes about 270 MB to draw
# into (FormReader.h), and the fuzzer itself about 100 MB; an input that takes more than
# 1024 MB in all, or 512 MB in one allocation, is reported as out of memory.
set -euo pipefail
source "$(dirname "$0")/../../harness/fail.sh"
usage() { echo "FAIL: $(where): $1"$'\n'"usage: $0 <fuzzer> <seconds> [more libFuzzer flags, -name=value]" >&2; exit 2; }
[ $# -ge 2 ] || usage "the fuzzer and the seconds to run it are needed"
fuzzer=$1 seconds=$2
shift 2
[ -x "$fuzzer" ] && [ -f "$fuzzer" ] || usage "no fuzzer at '$fuzzer' (cmake --preset fuzz && cmake --build --preset fuzz builds build/fuzz/tests/fuzz/form_fuzz)"
[[ $seconds =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || usage "the seconds are a whole number from 1 up, not '$seconds'"
for flag in "$@"; do
    [[ $flag == -?*=* ]] || usage "libFuzzer's flags are written -name=value, not '$flag'"
done
seeds=$(dirname "$fuzzer")/corpus
[ -s "$seeds/sample.dfm" ] || die "no seeds in $seeds; build the fuzzer's target, form_fuzz"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
# What LeakSanitizer is told to overlook, from the one list all the sanitizer builds share.
grep '^leak:' "$(dirname "$0")/../sanitizers.supp" > "$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 -print_final_stats=1 \
    -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds" 2>&1 | tee "$work/log" | grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==|SUMMARY|ERROR)' || true
if grep -q -E 'ERROR|SUMMARY|deadly signal|Test unit written' "$work/log"; then
    # The report in full, its stacks included, which the figures above leave out.
    sed -n '/^==[0-9]*==ERROR/,/^SUMMARY/p' "$work/log" >&2
    echo "FAIL: $(where): the fuzzer found a fault; its report is above" >&2
    kept="$(dirname "$fuzzer")/fuzz-artifacts"
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -e "$artifact" ] && { mkdir -p "$kept"; cp "$artifact" "$kept/"; echo "kept it as $kept/$(basename "$artifact")" >&2; }
    done
    exit 1
fi
grep -q 'DONE' "$work/log" || die "the fuzzer did not finish"
stat() { sed -n "s/^stat::$1: *//p" "$work/log" | tail -n1; }
echo "PASS: $(stat number_of_executed_units) inputs in $seconds s, $(stat new_units_added) of them new to the corpus, at most $(stat peak_rss_mb) MB; no crash, hang, leak or excess of memory"
