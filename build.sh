#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian 12 machine, as root or with sudo:
#   ./build.sh run     installs what is missing, builds, opens the window
#   ./build.sh test    installs what is missing, builds, runs every test
#   ./build.sh bench   installs what is missing, builds, runs the benchmark (README, Performance);
#                      its figures, table and picture go into build/default
#   ./build.sh bench --plot performance.png   the same, and refreshes the README's picture
set -euo pipefail
cd "$(dirname "$0")"

# pkg-config and libdbus-1-dev: the benchmark's screen reader (bench/Reader.cpp).
build_packages=(cmake ninja-build g++ qt6-base-dev fonts-ipafont-gothic pkg-config libdbus-1-dev)
test_packages=(xvfb openbox xdotool x11-utils wmctrl imagemagick clang libclang-rt-14-dev llvm
    desktop-file-utils appstream librsvg2-bin dbus-daemon at-spi2-core libglib2.0-bin python3-gi gir1.2-atspi-2.0)
bench_packages=(xvfb openbox dbus-daemon at-spi2-core libglib2.0-bin)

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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
    cmake --preset "$1"
    cmake --build --preset "$1"
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    build default
    exec build/default/thread-sample
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    # Every test on the plain build, then again under AddressSanitizer with
    # UndefinedBehaviorSanitizer, and under ThreadSanitizer; then the form description fuzzer.
    for preset in default asan tsan fuzz; do
        build "$preset"
        ctest --preset "$preset"
    done
    ;;
bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build default
    shift
    bench/run.sh build/default/bench/thread-sample-bench --json build/default/bench-results.json \
        --table build/default/bench-table.md --plot build/default/performance.png "$@"
    ;;
*)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
