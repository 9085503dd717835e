# Cross build of the Linux programs for 64-bit ARM (Debian's arm64) with
# Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
# The target's libraries are Debian's multiarch packages (zlib1g-dev:arm64,
# libgtest-dev:arm64 after `dpkg --add-architecture arm64`), which lie beside
# the host's under /usr/lib/aarch64-linux-gnu, where the cross compiler and
# CMake look for them. With qemu-user-static the tests are built too and run
# under qemu-aarch64-static (see CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TLY_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
