# The Wine tests built for 32-bit x86, for the x86 guest lane (scripts/test-x86-guest.sh): this
# machine runs no 32-bit code, so they run in a qemu guest with 32-bit Wine, against the product
# built by this tree. Built only on request: target guest_lane (the tests, the product, the
# stand-in payload).
#
# GoogleTest needs std::mutex, which the product's win32 thread model lacks, so the test program
# comes from a sub-build of the same sources with the posix-thread compilers (guest-tests/);
# the launcher it runs is this tree's product, built exactly as shipped.
if(NOT LAUNCHER_TARGET_ARCH STREQUAL "x86")
  return()
endif()

if(CMAKE_CXX_COMPILER MATCHES "-posix$")
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  file(GLOB GUEST_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/wine/*.cpp ${CMAKE_SOURCE_DIR}/tests/guest/*.cpp)
  add_executable(guest_tests EXCLUDE_FROM_ALL ${GUEST_TEST_SOURCES} ${WINE_TEST_RESOURCE_SOURCES})
  target_include_directories(guest_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/wine ${CMAKE_SOURCE_DIR}/standins/common)
  target_link_libraries(guest_tests PRIVATE packager_lib gtest gtest_main)
  target_compile_options(guest_tests PRIVATE ${LAUNCHER_WARNINGS} -Wno-missing-field-initializers)
  return()
endif()

include(ExternalProject)
set(_guest_toolchain ${CMAKE_BINARY_DIR}/guest-tests-toolchain.cmake)
file(WRITE ${_guest_toolchain}
  "include(${CMAKE_SOURCE_DIR}/cmake/toolchains/mingw-i686.cmake)\n"
  "set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)\n"
  "set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)\n")
ExternalProject_Add(guest_tests_build
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/guest-tests
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${_guest_toolchain} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target guest_tests --parallel 2
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  EXCLUDE_FROM_ALL ON)
set(GUEST_TESTS_EXE ${CMAKE_BINARY_DIR}/guest-tests/guest_tests.exe)
add_custom_target(guest_lane DEPENDS guest_tests_build launcher ${STANDIN_PAYLOAD_TARGET})
