# The cross trees' test programs. The launcher and its stand-ins are built with the toolchain's
# compilers (the win32 thread model, as shipped); GoogleTest and tests that start threads need
# std::mutex and std::thread, which that model lacks in this GCC. So a tree's test program comes
# from a sub-build of the same sources with the toolchain's LAUNCHER_TEST_C_COMPILER and
# LAUNCHER_TEST_CXX_COMPILER (the posix model) that builds the test program and nothing else.
# The tests run it against this tree's launcher and stand-ins, named to it in the environment
# (LAUNCHER_EXE, LAUNCHER_PAYLOAD_DIR), never against copies of its own.
#
# In that sub-build LAUNCHER_TEST_PROGRAM_BUILD is ON: the test files define their program there
# and nothing that runs it.
#
# Defines: LAUNCHER_GOOGLETEST_SOURCE_DIR (cache), launcher_add_googletest(),
# launcher_define_test_program(<target> <sources>),
# launcher_test_program(<target> <ALL|EXCLUDE_FROM_ALL> <variable>).

find_path(LAUNCHER_GOOGLETEST_SOURCE_DIR NAMES googletest/CMakeLists.txt
  PATHS /usr/src/googletest /usr/local/src/googletest /opt/googletest
  DOC "GoogleTest's source folder, built into the cross trees' test programs"
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(_googletest_found OFF)
if(EXISTS "${LAUNCHER_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt")
  set(_googletest_found ON)
endif()
set(_googletest_missing "No GoogleTest sources found (Debian: apt-get install googletest). Set LAUNCHER_GOOGLETEST_SOURCE_DIR to the folder that holds googletest/CMakeLists.txt.")

# GoogleTest's gtest and gtest_main targets, for the test program's sub-build.
macro(launcher_add_googletest)
  if(NOT _googletest_found)
    message(FATAL_ERROR "${_googletest_missing}")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${LAUNCHER_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL)
endmacro()

# In the sub-build: the test program <target> from <sources>, with GoogleTest, linked to the
# launcher's library and reading the stand-ins' helpers and the generated version header. Small
# raw-data fixtures go into the program too, so extraction from a program's own image can be
# tested without the launcher.
function(launcher_define_test_program target)
  launcher_add_googletest()
  add_executable(${target} ${ARGN} ${CMAKE_SOURCE_DIR}/tests/wine/fixtures/wine_test_fixtures.rc)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/wine
    ${CMAKE_SOURCE_DIR}/standins/common ${LAUNCHER_GENERATED_RESOURCE_DIR})
  target_link_libraries(${target} PRIVATE packager_lib gtest gtest_main)
  target_compile_options(${target} PRIVATE ${LAUNCHER_WARNINGS} -Wno-missing-field-initializers)
endfunction()

# Builds <target> in the sub-build <build>/<target, with dashes> (wine_tests: wine-tests/) and
# sets <variable> to its program. The target <target>_build runs that build. A test program
# built by default needs GoogleTest at configure time; one built only on request (the x86 tree's
# guest tests) does not, so a product-only build needs no GoogleTest: without it, building the
# request fails and says why.
function(launcher_test_program target all variable)
  if(NOT _googletest_found)
    if(all STREQUAL "ALL")
      message(FATAL_ERROR "${_googletest_missing}")
    endif()
    add_custom_target(${target}_build
      COMMAND ${CMAKE_COMMAND} -E echo "${target}: ${_googletest_missing}"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT DEFINED LAUNCHER_TEST_CXX_COMPILER)
    set(LAUNCHER_TEST_C_COMPILER ${CMAKE_C_COMPILER})
    set(LAUNCHER_TEST_CXX_COMPILER ${CMAKE_CXX_COMPILER})
  endif()
  string(REPLACE "_" "-" folder ${target})
  set(binary_dir ${CMAKE_BINARY_DIR}/${folder})
  set(toolchain ${CMAKE_BINARY_DIR}/${target}-toolchain.cmake)
  file(WRITE ${toolchain}
    "include(${CMAKE_TOOLCHAIN_FILE})\n"
    "set(CMAKE_C_COMPILER ${LAUNCHER_TEST_C_COMPILER})\n"
    "set(CMAKE_CXX_COMPILER ${LAUNCHER_TEST_CXX_COMPILER})\n")
  set(exclude "")
  if(all STREQUAL "EXCLUDE_FROM_ALL")
    set(exclude EXCLUDE_FROM_ALL ON)
  endif()
  include(ExternalProject)
  ExternalProject_Add(${target}_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DLAUNCHER_TEST_PROGRAM_BUILD=ON
      -DLAUNCHER_GOOGLETEST_SOURCE_DIR=${LAUNCHER_GOOGLETEST_SOURCE_DIR}
      # The test program states the versions of the launcher it tests.
      -DLAUNCHER_VERSION=${LAUNCHER_VERSION} -DLAUNCHER_MANIFEST_VERSION=${LAUNCHER_MANIFEST_VERSION}
      -DLAUNCHER_VERSION_LETTER=${LAUNCHER_VERSION_LETTER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${target} --parallel 2
    BUILD_BYPRODUCTS ${binary_dir}/${target}.exe
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    ${exclude})
  set(${variable} ${binary_dir}/${target}.exe PARENT_SCOPE)
endfunction()
