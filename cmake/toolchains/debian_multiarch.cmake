# The part every Debian multiarch cross build shares; the including toolchain file sets
# TESSARO_CROSS_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TESSARO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TESSARO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TESSARO_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${TESSARO_CROSS_TRIPLET}-pkg-config)

# Multiarch keeps the target's headers and libraries in the host's own tree, so there is no
# sysroot: libraries and packages are found under the target's triplet directories, programs
# (avr-gcc, rsvg-convert, gzip) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# moc, rcc and uic come from the host's Qt of the same version (qt6-base-dev-tools); their
# CMake packages live in the host's triplet directory.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                  OUTPUT_VARIABLE _tessaro_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${_tessaro_build_multiarch}/cmake)
endif()

# Binaries of the target run through qemu-user (scripts/cross.sh registers it with binfmt);
# CMake's own runs of target programs go through it explicitly.
string(REGEX REPLACE "^(aarch64|arm).*" "\\1" _tessaro_qemu_cpu ${TESSARO_CROSS_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${_tessaro_qemu_cpu}-static)
