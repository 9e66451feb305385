#!/usr/bin/env bash
# Takes pictures of every page of the window at its start width under Xvfb, to look at the
# layout: scripts/screenshots.sh [BUILD_DIR] [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
out=${2:-$build_dir/screenshots}
cmake --build "$build_dir" --target tessaro-screenshots
rm -rf "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/tools/screenshots/tessaro-screenshots" "$out"
