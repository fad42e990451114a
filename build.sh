#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian 12 or Debian 13 machine, as root or with sudo:
#   ./build.sh run [OPTIONS]
#                      installs what is missing, builds, opens the window; the program's
#                      options (thread-sample --help) go to it: ./build.sh run --pace 500
#   ./build.sh test    installs what is missing, builds, runs every test
#   ./build.sh bench   installs what is missing, builds, runs the benchmark (README, Performance);
#                      its figures, table and picture go into build/default; then the real
#                      program's paced runs, timed from outside (bench/paced_outside.sh), and
#                      the program and the peer with the real Orca (bench/reader_outside.sh).
#                      The last line is the verdict: how many targets were met, and which not;
#                      exit code 0 if all were, 1 if not, 2 if the benchmark could not finish
#   ./build.sh bench --plot performance.png   the same, and refreshes the README's picture
#   ./build.sh package [DIR]
#                      installs what is missing, builds the Debian package into DIR
#                      (relative to the checkout; build/package unless given)
set -euo pipefail
cd "$(dirname "$0")"

# libxkbcommon-dev: Qt's CMake package looks for it and says it is missing; libx11-dev and
# libxcb1-dev: the layer talks to the X11 window manager before the window is first shown.
# qt6-wayland: on a Wayland desktop the program is a Wayland client of its own, not an X one.
# pkg-config and libdbus-1-dev: the benchmark's screen reader (bench/Reader.cpp).
# g++-mingw-w64-x86-64-posix: the portable build's syntax check for Windows (tests/windows_syntax.sh).
# qt6-translations-l10n: Qt's own texts (the text box's context menu) in the user's language.
# Each name is one that Debian 12 and Debian 13 both have (libclang-rt-dev, not one clang
# version's); libwayland-dev and wayland-protocols: the protocols' descriptions, by which
# tests/e2e/wayland_wire.py reads what the program says to the compositor.
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-wayland libxkbcommon-dev libx11-dev libxcb1-dev fonts-ipafont-gothic
    pkg-config libdbus-1-dev qt6-translations-l10n)
# xclip: another program's clipboard, for the tests' pastes. fontconfig: fc-match and fc-query,
# by which a test finds a font without the captions' glyphs. valgrind: the work of a paste
# counted in instructions (tests/layout_work.sh). orca: the screen reader the program is tried
# with (tests/e2e/orca.sh); it brings speech-dispatcher, which the tests leave unused.
test_packages=(xvfb openbox xdotool x11-utils wmctrl xclip fontconfig valgrind imagemagick clang libclang-rt-dev llvm
    desktop-file-utils appstream librsvg2-bin dbus-daemon at-spi2-core libglib2.0-bin python3 python3-gi gir1.2-atspi-2.0
    build-essential debhelper dpkg-dev lintian man-db libsm-dev weston libwayland-dev wayland-protocols
    g++-mingw-w64-x86-64-posix orca)
# chromium, nodejs and npm: a trace opened in a real viewer (tests/trace/viewer.py), Speedscope's
# page from npm in headless Chromium. A Node.js from elsewhere (NodeSource's) brings its own npm
# and refuses Debian's: where npm runs already, Debian's nodejs and npm are not asked for.
test_packages+=(chromium)
command -v npm >/dev/null || test_packages+=(nodejs npm)
# xdotool, x11-utils and the Python AT-SPI bindings: the paced runs timed from outside
# (bench/paced_outside.sh); orca and wmctrl: the screen reader's figures (bench/reader_outside.sh).
bench_packages=(xvfb openbox dbus-daemon at-spi2-core libglib2.0-bin xdotool x11-utils python3 python3-gi gir1.2-atspi-2.0
    orca wmctrl)
package_packages=(build-essential debhelper dpkg-dev)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
}

# build <preset> [targets...]: everything, or just those targets.
build() {
    cmake --preset "$1" && cmake --build --preset "$1" ${2:+--target "${@:2}"}
}

# The tests of a build; on a failure, the end of each failing test's output, and the FAIL line
# that names each one with its own log, build/<preset>/failed/<test>.log, which the next ctest
# run (the one test run again) does not write over as it does CTest's LastTest.log.
run_tests() { # <preset>
    local preset=$1 failed=build/$1/failed results names=() name log
    results=$(realpath -m "build/$preset/Testing/results.xml")
    rm -rf "$failed" "$results"
    ctest --preset "$preset" --output-junit "$results" && return 0
    [ -s "$results" ] || { echo "FAIL: the tests of the $preset build did not run; CTest says why above" >&2; return 1; }
    while IFS=$'\t' read -r name log; do
        echo
        echo "---- $name failed; its lines that say FAIL, then its last lines (all of it: $log):"
        # A QTest program's FAIL! line is followed by its Loc: line.
        awk '{ line[NR] = $0 } END {
            last = NR > 12 ? NR - 12 : 0
            for (i = 1; i <= last; i++)
                if (line[i] ~ /FAIL|ERROR|Sanitizer|runtime error/) { print line[i]; if (i + 1 <= last) print line[++i] }
            if (last) print "..."
            for (i = last + 1; i <= NR; i++) print line[i]
            if (!NR) print "(it printed nothing)"
        }' "$log"
        names+=("$name ($log)")
    done < <(python3 tests/failures.py "$results" "$failed")
    echo
    [ ${#names[@]} -gt 0 ] || { echo "FAIL: the tests of the $preset build did not all pass; CTest says why above" >&2; return 1; }
    local list count=${#names[@]}
    list=$(printf '%s, ' "${names[@]}")
    [ "$count" -eq 1 ] && count="1 test" || count="$count tests"
    echo "FAIL: $count of the $preset build: ${list%, }; one again, alone: ctest --preset $preset -R '^${names[0]%% *}\$'" >&2
    return 1
}

# The Debian package, built with dpkg-buildpackage from a copy of the checkout in a new
# directory under DIR, so that dpkg-buildpackage leaves the package in DIR and nothing outside.
package() {
    local out source
    mkdir -p "$1"
    out=$(realpath "$1")
    rm -f "$out"/thread-sample_*.deb "$out"/thread-sample-dbgsym_*.deb "$out"/thread-sample_*.buildinfo \
        "$out"/thread-sample_*.changes
    source=$(mktemp -d "$out/source.XXXXXX")
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        # What git knows of: the tracked files, and new ones that are not ignored.
        git ls-files -z --cached --others --exclude-standard |
            tar --null --files-from=- --ignore-failed-read -cf - | tar -C "$source" -xf -
    else
        tar --exclude=./build --exclude=./.git -cf - . | tar -C "$source" -xf -
    fi
    (cd "$source" && dpkg-buildpackage -us -uc -b -Jauto)
    rm -rf "$source"
    echo "Built in $out:"
    ls "$out"/thread-sample*.deb
}

usage() {
    echo "usage: $0 run [program options] | test | bench [benchmark options] | package [DIR]" >&2
    exit 2
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    # The program, and the icons that cmake --install installs with it (README, Installing).
    build default thread-sample icons
    # A desktop session gives its programs a private runtime directory. Outside one (as root
    # on a console, in a container) Qt makes one itself and says so at every start: make it
    # here as Qt would, /tmp/runtime-<user>.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -un)"
        mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    fi
    shift
    exec build/default/thread-sample "$@"
    ;;
test)
    [ $# -eq 1 ] || usage
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    # Every test on the plain build, then again under AddressSanitizer with
    # UndefinedBehaviorSanitizer, and under ThreadSanitizer; the offscreen tests on the
    # portable build (the layer's fallbacks in place of its Linux-only parts); then the form
    # description fuzzer.
    presets=(default asan tsan portable fuzz)
    for preset in "${presets[@]}"; do
        build "$preset" || { echo "FAIL: the $preset build did not build; the compiler says why above" >&2; exit 1; }
        run_tests "$preset" || exit 1
    done
    echo "PASS: every test of the builds ${presets[*]}"
    ;;
bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build default
    shift
    # The benchmark and the paced runs timed from outside print their figures, their targets and
    # a verdict line, the screen reader's figures follow; the whole output also goes into
    # build/default/bench-output.txt; the last line is the verdict of the two verdicts together.
    output=build/default/bench-output.txt
    set +e
    bench/run.sh build/default/bench/thread-sample-bench --json build/default/bench-results.json \
        --table build/default/bench-table.md --plot build/default/performance.png "$@" 2>&1 | tee "$output"
    rc_bench=${PIPESTATUS[0]}
    bench/paced_outside.sh build/default/thread-sample 2>&1 | tee -a "$output"
    rc_outside=${PIPESTATUS[0]}
    # The screen reader's figures with the real Orca: figures only, held to no target; it fails
    # only where a measurement could not be made.
    bench/reader_outside.sh build/default/thread-sample build/default/bench/thread-sample-peer 2>&1 | tee -a "$output"
    rc_reader=${PIPESTATUS[0]}
    set -e
    verdicts=$(sed -n 's/^verdict: //p' "$output")
    if [ "$rc_bench" -gt 1 ] || [ "$rc_outside" -gt 1 ] || [ "$rc_reader" -ne 0 ] || [ "$(wc -l <<<"$verdicts")" -ne 2 ]; then
        echo "FAIL: the benchmark (exit code $rc_bench), the paced runs timed from outside (exit code $rc_outside) or the screen reader's figures (exit code $rc_reader) did not finish; what they said is above, and in $output" >&2
        exit 2
    fi
    # "M of N targets met[; not met: ...]", the benchmark's and then the outside runs'.
    pattern='^([0-9]+) of ([0-9]+) targets met(; (.*))?$'
    met=0 targets=0 parts=() rest=() part=0
    names=("in the benchmark" "in the paced runs timed from outside")
    while read -r verdict; do
        [[ $verdict =~ $pattern ]] || { echo "FAIL: a verdict that says '$verdict'" >&2; exit 2; }
        met=$((met + BASH_REMATCH[1])) targets=$((targets + BASH_REMATCH[2]))
        parts+=("${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} ${names[part++]}")
        [ -z "${BASH_REMATCH[4]}" ] || rest+=("${BASH_REMATCH[4]}")
    done <<<"$verdicts"
    echo
    echo "The whole output is in $output, every value in build/default/bench-results.json, the table in build/default/bench-table.md."
    list=$(printf '%s; ' "${rest[@]}")
    echo "verdict: $met of $targets targets met (${parts[0]}, ${parts[1]})${rest[*]:+; ${list%; }}"
    [ "$met" -eq "$targets" ]
    ;;
package)
    [ $# -le 2 ] || usage
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    package "${2:-build/package}"
    ;;
*)
    usage
    ;;
esac
