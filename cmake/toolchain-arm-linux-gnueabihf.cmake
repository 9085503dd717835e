# Cross build of the Linux programs for 32-bit ARM with hardware floating
# point (Debian's armhf) with Debian's g++-arm-linux-gnueabihf:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-linux-gnueabihf.cmake
# The target's libraries are Debian's multiarch packages (zlib1g-dev:armhf,
# libgtest-dev:armhf after `dpkg --add-architecture armhf`). A 32-bit build
# gets 64-bit file offsets and times (CMakeLists.txt). With qemu-user-static
# the tests are built too and run under qemu-arm-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TLY_CROSS_TRIPLET arm-linux-gnueabihf)
set(TLY_QEMU_NAME arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
# GCC's notes that the passing of some arguments changed in GCC 7.1 concern
# code mixed with objects of GCC 6 and older, which a build here never is.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
