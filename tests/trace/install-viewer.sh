#!/usr/bin/env bash
# Installs the trace viewer's npm packages (tests/trace/viewer/), at the versions its lock file
# pins, into DIR, a build tree's folder, unless that lock's packages are there already.
# Usage: install-viewer.sh DIR
set -euo pipefail
source=$(cd "$(dirname "$0")/viewer" && pwd)
dir=$1
if cmp -s "$source/package-lock.json" "$dir/package-lock.json" &&
    [ -f "$dir/node_modules/speedscope/dist/release/index.html" ]; then
    exit 0
fi
command -v npm >/dev/null || { echo "FAIL: npm is not installed (./build.sh test installs it)" >&2; exit 1; }
mkdir -p "$dir"
cp "$source/package.json" "$source/package-lock.json" "$dir/"
# The lock's packages only, and none of their install scripts: the viewer is a page.
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
