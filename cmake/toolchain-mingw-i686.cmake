# Cross build of the Windows programs with Debian's g++-mingw-w64-i686:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
# The win32 thread model needs no winpthread library; the programs are linked
# statically, so they run without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TLY_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TLY_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TLY_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${TLY_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TLY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
