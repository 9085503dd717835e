# What the toolchain files of the Linux cross builds share; they set
# CMAKE_SYSTEM_PROCESSOR, TLY_CROSS_TRIPLET (Debian's GNU triplet) and, where
# it differs from the processor, TLY_QEMU_NAME (qemu-user's name for it).
set(CMAKE_C_COMPILER ${TLY_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TLY_CROSS_TRIPLET}-g++)
# Debian's multiarch layout: the target's libraries and their CMake files in
# /usr/lib/<triplet>, its headers in /usr/include/<triplet>.
set(CMAKE_LIBRARY_ARCHITECTURE ${TLY_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The emulator that runs the target's test program (CTest and the test
# discovery): qemu-user-static, whose binfmt_misc entries also run the
# programs the end-to-end tests start as children. Both find the target's
# run-time libraries where Debian's multiarch packages put them (libc6,
# libstdc++6 of the target), as the target's own system does; qemu's -L with
# the cross compiler's /usr/<triplet> is not used (under it, threads of a
# program with the shared C++ library hang in qemu 7.2).
if(NOT TLY_QEMU_NAME)
  set(TLY_QEMU_NAME ${CMAKE_SYSTEM_PROCESSOR})
endif()
find_program(TLY_QEMU NAMES qemu-${TLY_QEMU_NAME}-static qemu-${TLY_QEMU_NAME})
if(TLY_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TLY_QEMU})
endif()
