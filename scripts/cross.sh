#!/usr/bin/env bash
# Cross-builds Tessaro for a Raspberry Pi: scripts/cross.sh arm64|armhf [cmake args...]
# Installs what is missing (the cross compiler, the target's Qt and libraries as Debian
# multiarch packages, qemu-user), registers qemu with the kernel's binfmt_misc so that the
# target's programs (tests, tessaro) run on this machine, and builds into build-ARCH/ (or
# TESSARO_BUILD_DIR) with the toolchain file from cmake/toolchains/.
# Then: ctest --test-dir build-ARCH   (the suite under emulation)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/cross.sh arm64|armhf [cmake args...]" >&2
  exit 2
}
arch=${1:-}
case "$arch" in
arm64) triplet=aarch64-linux-gnu qemu_cpu=aarch64 ;;
armhf) triplet=arm-linux-gnueabihf qemu_cpu=arm ;;
*) usage ;;
esac
shift
build_dir=${TESSARO_BUILD_DIR:-build-$arch}
if [ "$(dpkg --print-architecture)" = "$arch" ]; then
  echo "This machine is $arch itself: build natively with ./test.sh or scripts/setup.sh." >&2
  exit 2
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The host's own build tools and test helpers first (the same list as a native build).
scripts/setup.sh --packages-only

if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  echo "Adding the Debian architecture $arch (multiarch)"
  "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  "${sudo_cmd[@]}" apt-get update -qq
fi
# The kernel runs the target's programs through qemu once its binfmt entry is registered
# (before the target's packages, whose scripts may run their programs). Containers often
# start without binfmt_misc mounted and without systemd-binfmt.
scripts/install_packages.sh qemu-user-static
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/qemu-$qemu_cpu" ]; then
  if [ ! -e "$binfmt/register" ]; then
    "${sudo_cmd[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  if [ ! -e "$binfmt/qemu-$qemu_cpu" ]; then
    "${sudo_cmd[@]}" sh -c "cat /usr/lib/binfmt.d/qemu-$qemu_cpu.conf > $binfmt/register"
  fi
fi
if [ "$(head -1 "$binfmt/qemu-$qemu_cpu")" != enabled ]; then
  echo "qemu-$qemu_cpu is registered in $binfmt but disabled." >&2
  exit 1
fi

packages=(
  "crossbuild-essential-$arch"
  "qt6-base-dev:$arch" "qt6-svg-dev:$arch" "libgl-dev:$arch" "qt6-qpa-plugins:$arch"
  "libsimavr-dev:$arch" "libelf-dev:$arch" "qt6-wayland:$arch"
  "libmosquitto-dev:$arch" "pkgconf:$arch" # pkgconf brings the triplet's pkg-config
)
scripts/install_packages.sh "${packages[@]}"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
common=(-G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The tests talk to a simulated Uno that must keep real time, which the emulated one cannot:
# they get this machine's own tessaro-virtual-box (the same flags as a native build, so the
# compiler cache usually has it).
# A build that already has one (CI's native stage) hands it in with -DTESSARO_TEST_VIRTUAL_BOX=.
peer=()
if [[ " $* " != *" -DTESSARO_TESTS=OFF "* && " $*" != *" -DTESSARO_TEST_VIRTUAL_BOX="* ]]; then
  host_dir=$build_dir/host-virtual-box
  cmake -S . -B "$host_dir" "${common[@]}" -DTESSARO_TESTS=OFF >/dev/null
  cmake --build "$host_dir" --target tessaro-virtual-box -j "$(nproc)"
  peer=(-DTESSARO_TEST_VIRTUAL_BOX="$(realpath "$host_dir")/tools/virtualbox/tessaro-virtual-box")
fi

cmake -S . -B "$build_dir" "${common[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$triplet.cmake" "${peer[@]}" "$@"
cmake --build "$build_dir" -j "$(nproc)"
