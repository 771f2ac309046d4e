# The test build: the same sources as x86-64, runnable under 64-bit Wine, built like the product
# (the win32 thread model) but for the word size. The test programs need the posix model's
# threads; they are built apart with LAUNCHER_TEST_* (cmake/TestPrograms.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LAUNCHER_TARGET_ARCH x64 CACHE INTERNAL "")
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(LAUNCHER_TEST_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(LAUNCHER_TEST_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
