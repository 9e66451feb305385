#!/usr/bin/env bash
# Builds the Debian package tessaro_VERSION_ARCH.deb and prints its path:
#   scripts/package.sh [--arch amd64|arm64|armhf]
# Only what the package holds is built (the program, the virtual box with the built-in
# firmware, the desktop files, manual pages and icons; no tests or benchmarks), in its own
# build folder: build-package/ for this machine's architecture, build-package-ARCH/ for a
# Raspberry Pi (cross-built by scripts/cross.sh). Dependencies come from the binaries
# through dpkg-shlibdeps against that architecture's libraries; lintian then checks the
# package and any error fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."

native=$(dpkg --print-architecture)
arch=$native
while (($#)); do
  case "$1" in
  --arch)
    arch=${2:-}
    shift 2 || true
    ;;
  *)
    echo "usage: scripts/package.sh [--arch amd64|arm64|armhf]" >&2
    exit 2
    ;;
  esac
done
# Linked with immediate binding, as Debian builds its own packages.
options=(-DTESSARO_TESTS=OFF -DTESSARO_BENCH=OFF "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now")
if [ "$arch" = "$native" ]; then
  build_dir=build-package
  scripts/setup.sh "$build_dir" "${options[@]}" >&2
else
  case "$arch" in
  arm64 | armhf) ;;
  *)
    echo "usage: scripts/package.sh [--arch amd64|arm64|armhf]" >&2
    exit 2
    ;;
  esac
  build_dir=build-package-$arch
  TESSARO_BUILD_DIR=$build_dir scripts/cross.sh "$arch" "${options[@]}" >&2
fi
scripts/install_packages.sh lintian >&2

cd "$build_dir"
rm -f tessaro_*.deb
# dpkg-shlibdeps looks up the libraries of the architecture it is told.
DEB_HOST_ARCH=$arch cpack -G DEB >&2
deb=$(ls "$PWD"/tessaro_*_"$arch".deb)
lintian --fail-on error "$deb" >&2
echo "$deb"
