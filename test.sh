#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")"
build_dir=${TESSARO_BUILD_DIR:-build}
scripts/setup.sh "$build_dir" "$@"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
