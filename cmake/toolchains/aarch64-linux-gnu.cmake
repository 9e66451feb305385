# Cross build for 64-bit ARM (Raspberry Pi OS 64-bit, Debian arm64) with Debian's multiarch
# packages: the cross compiler from crossbuild-essential-arm64, the target's libraries from
# the :arm64 packages under /usr/lib/aarch64-linux-gnu. Used by scripts/cross.sh arm64.
set(TESSARO_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian_multiarch.cmake)
