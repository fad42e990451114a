#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian 12 or Debian 13 machine, as root or with sudo:
#   ./build.sh run [OPTIONS]
#                      installs what is missing, builds, opens the window; the program's
#                      options (thread-sample --help) go to it: ./build.sh run --pace 500
#   ./build.sh test    installs what is missing, builds, runs every test
#   ./build.sh bench   installs what is missing, builds, runs the benchmark (README, Performance);
#                      its figures, table and picture go into build/default; then the real
#                      program's paced runs, timed from outside (bench/paced_outside.sh), and
#                      the program and the peer with the real Orca (bench/reader_outside.sh)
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
    cmake --preset "$1"
    cmake --build --preset "$1" ${2:+--target "${@:2}"}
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
        build "$preset"
        ctest --preset "$preset" ||
            { echo "FAIL: tests of the $preset build; the whole log: build/$preset/Testing/Temporary/LastTest.log" >&2; exit 1; }
    done
    echo "PASS: every test of the builds ${presets[*]}"
    ;;
bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build default
    shift
    bench/run.sh build/default/bench/thread-sample-bench --json build/default/bench-results.json \
        --table build/default/bench-table.md --plot build/default/performance.png "$@"
    bench/paced_outside.sh build/default/thread-sample
    bench/reader_outside.sh build/default/thread-sample build/default/bench/thread-sample-peer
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
