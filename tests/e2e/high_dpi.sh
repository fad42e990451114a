#!/usr/bin/env bash
# Runs the high-DPI test program on a real X server with a window manager, at one scale.
# Usage: high_dpi.sh <high_dpi_test> <scale> QT_SCALE_FACTOR|QT_SCREEN_SCALE_FACTORS [picture.png]

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
scale=$2
variable=$3
# A screen as large as a high-resolution one: the window is placed at its described place
# times the scale.
E2E_SCREEN=2048x1536x24
start_desktop
export QT_QPA_PLATFORM=xcb HIGH_DPI_SCALE=$scale HIGH_DPI_PICTURE=${4:-}
export "$variable=$scale"
"$program"
