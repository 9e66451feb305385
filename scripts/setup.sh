#!/usr/bin/env bash
# Installs the Debian packages Tessaro needs (only those missing), then configures and
# builds into the given build directory. Usage: scripts/setup.sh [BUILD_DIR] [cmake args...]
# (or --packages-only)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  gcc-avr avr-libc binutils-avr
  simavr libsimavr-dev libelf-dev
  arduino-core-avr avrdude
  xvfb xauth
  sigrok-cli python3
  ccache clang-format clang-tidy
  mosquitto libmosquitto-dev mosquitto-clients openssl
  qt6-translations-l10n
  librsvg2-bin desktop-file-utils appstream shared-mime-info groff-base dpkg-dev
  weston qt6-wayland
  libxcb1-dev libxcb-damage0-dev # the start-up benchmark watches the X server
)
# The fuzz build (-DTESSARO_FUZZ=ON, scripts/fuzz.sh) needs clang, its libFuzzer and
# sanitizer runtimes, and llvm-symbolizer for readable stack traces.
for arg in "$@"; do
  if [ "$arg" = "-DTESSARO_FUZZ=ON" ]; then packages+=(clang libclang-rt-14-dev llvm); fi
done

scripts/install_packages.sh "${packages[@]}"
# The cross build (scripts/cross.sh) needs the host's tools only.
if [ "${1:-}" = --packages-only ]; then exit 0; fi

build_dir=${1:-build}
shift || true
# A compiler cache makes rebuilds in other build folders and clones of the tree cheap;
# relative paths let clones at other places share it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
cmake --build "$build_dir" -j "$(nproc)"
