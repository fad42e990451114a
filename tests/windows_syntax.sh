#!/usr/bin/env bash
# The layer and the sample as the portable build compiles them, compiled for Windows with
# Debian's mingw-w64 compiler, syntax only: each source against Windows' C and C++ headers
# (mingw-w64's), so that a call or header that only Linux has fails here. Qt's headers are this
# machine's, made for Linux, and nothing is linked or run: this is no Windows build.
# Usage: windows_syntax.sh <compiler> <Qt's include directory> <source directory> <source>...
set -euo pipefail
source "$(dirname "$0")/../harness/fail.sh"
compiler=$1 qt=$2 top=$3
shift 3
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter
    -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
    -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets"
    # Last, so that it only stands in for a Windows header this Qt does not ship.
    -isystem "$top/tests/windows"
    # The include directories CMakeLists.txt gives the layer and the sample.
    -I "$top/platform" -I "$top/platform/base" -I "$top/platform/threads" -I "$top/platform/forms"
    -I "$top/platform/application" -I "$top/app"
    # What CMake gives CommandLine.cpp and Application.cpp.
    '-DPROGRAM_VERSION="0"' '-DPROGRAM_DOCS="../share/doc/thread-sample"' '-DPROGRAM_DESIGN="docs/how-it-works.md"'
    '-DPROGRAM_DESKTOP_ID="org.example.thread_sample"')
failed=0 checked=0
for source in "$@"; do
    case "$source" in *.cpp) ;; *) continue ;; esac
    [[ "$source" = /* ]] || source="$top/$source"
    checked=$((checked + 1))
    if ! "$compiler" "${flags[@]}" "$source"; then
        echo "FAIL: $(where): ${source#"$top"/} does not compile for Windows" >&2
        failed=$((failed + 1))
    fi
done
[ "$checked" -gt 0 ] || die "no source was given"
[ "$failed" -eq 0 ] || die "$failed of $checked sources do not compile for Windows"
echo "PASS: $checked sources compile for Windows with $("$compiler" -dumpversion) (mingw-w64), syntax only"
