#!/usr/bin/env bash
# Builds the Debian package tessaro_VERSION_ARCH.deb (dependencies computed from the binaries
# by dpkg-shlibdeps, the interface firmware built in): scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scripts/setup.sh "$build_dir" >&2
cd "$build_dir"
rm -f tessaro_*.deb
cpack -G DEB >&2
ls "$PWD"/tessaro_*.deb
