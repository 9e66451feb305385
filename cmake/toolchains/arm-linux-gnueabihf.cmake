# Cross build for 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit, Debian
# armhf) with Debian's multiarch packages. Used by scripts/cross.sh armhf.
set(TESSARO_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian_multiarch.cmake)
