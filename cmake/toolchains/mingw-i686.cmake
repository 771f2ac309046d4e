# The product: 32-bit Unicode GUI executable built with Debian's mingw-w64. The win32 thread
# model: the product starts no threads, so it carries no POSIX thread library. The test programs
# need the posix model's threads; they are built apart with LAUNCHER_TEST_*
# (cmake/TestPrograms.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(LAUNCHER_TARGET_ARCH x86 CACHE INTERNAL "")
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(LAUNCHER_TEST_C_COMPILER i686-w64-mingw32-gcc-posix)
set(LAUNCHER_TEST_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
