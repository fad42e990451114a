#!/usr/bin/env bash
# Runs the benchmark on a private X desktop (Xvfb with the openbox window manager), the way
# the sample runs on a person's desktop; the benchmark itself starts its twin on Qt's
# offscreen platform. Usage: run.sh <path to thread-sample-bench> [benchmark options]

source "$(dirname "$0")/../harness/desktop.sh"
bench=$1; shift
start_desktop
QT_QPA_PLATFORM=xcb "$bench" "$@"
