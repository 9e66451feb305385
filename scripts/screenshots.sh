#!/usr/bin/env bash
# Takes pictures of every page of the window at its start width under Xvfb, to look at the
# layout: scripts/screenshots.sh [BUILD_DIR] [OUTPUT_FOLDER] [SCALE]
# SCALE (default 1) is the display's scale factor, 2 for a doubled high-resolution display.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
out=${2:-$build_dir/screenshots}
scale=${3:-1}
cmake --build "$build_dir" --target tessaro-screenshots
rm -rf "$out"
# A screen that holds the doubled window whole.
screen=1280x1024x24
if [ "$scale" != 1 ]; then screen=1920x1200x24; fi
QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $screen" \
  "$build_dir/tools/screenshots/tessaro-screenshots" "$out"
