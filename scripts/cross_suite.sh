#!/usr/bin/env bash
# The test suite of a cross build, run under qemu-user: scripts/cross_suite.sh arm64|armhf
# Builds only what the suite needs (no benchmarks, no debug information, -O1: the compiler is
# the stage's largest cost) into build-ARCH-suite/ and runs every test. The tests' peer, the
# virtual box, is this machine's own: the one of the native build in build/ when there is one
# (CI's first stage made it), otherwise cross.sh builds one.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: scripts/cross_suite.sh arm64|armhf}
build_dir=${TESSARO_BUILD_DIR:-build-$arch-suite}
flags=(-DTESSARO_BENCH=OFF "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
if [ -f build/build.ninja ]; then
  cmake --build build --target tessaro-virtual-box
  flags+=(-DTESSARO_TEST_VIRTUAL_BOX="$PWD/build/tools/virtualbox/tessaro-virtual-box")
fi
CMAKE_BUILD_TYPE=Release TESSARO_BUILD_DIR="$build_dir" scripts/cross.sh "$arch" "${flags[@]}"
# Emulated code is several times slower and shares the cores with the tests' real-time peers
# (the virtual box runs its Uno in real time), so a test that misses a real-time deadline once
# is run once more; a fault of the target fails both times.
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --repeat until-pass:2
