# Native (Linux) build of the platform-free code and its unit tests.
option(LAUNCHER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(LAUNCHER_WARNINGS -Wall -Wextra)
if(LAUNCHER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

add_library(packager_core STATIC ${PACKAGER_PORTABLE_SOURCES})
target_include_directories(packager_core PUBLIC ${PACKAGER_DIR})
target_compile_options(packager_core PRIVATE ${LAUNCHER_WARNINGS})

find_package(GTest REQUIRED)
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
# The check kit's portable rules (tests/check_kit/, its files not named *_win32.cpp) are tested too.
file(GLOB CHECK_KIT_PORTABLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/check_kit/*.cpp)
list(FILTER CHECK_KIT_PORTABLE_SOURCES EXCLUDE REGEX "_win32\\.cpp$")
add_executable(unit_tests ${UNIT_TEST_SOURCES} ${CHECK_KIT_PORTABLE_SOURCES})
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/check_kit)
target_link_libraries(unit_tests PRIVATE packager_core GTest::gtest_main)
target_compile_options(unit_tests PRIVATE ${LAUNCHER_WARNINGS})
add_test(NAME unit_tests COMMAND unit_tests)
# Its cases, for the test command's count (scripts/test.sh).
set_tests_properties(unit_tests PROPERTIES
  ENVIRONMENT "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/gtest-results/unit_tests.xml")

include(cmake/Fuzz.cmake OPTIONAL)

# The test command itself: a tree that cannot be configured fails it; and a source file on no
# source list stops the configure (once each, in the plain tree).
if(NOT LAUNCHER_SANITIZE)
  add_test(NAME test_command_fails_on_broken_configure
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/broken_configure_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/broken-configure)
  add_test(NAME every_source_on_one_list
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/source_lists_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/source-lists)
  # What README and docs/ name is there, and every file in scripts/ answers --help without
  # building; the scripts find their build root one way.
  add_test(NAME docs_name_what_exists
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/docs_commands_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/docs-commands)
  # Every environment variable the scripts and the build read is in docs/environment.md, and the
  # docs name none that nothing reads.
  add_test(NAME environment_variables_in_one_table
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/environment_table_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/environment-table)
  # The guest's init, run on the host, refuses before it mounts or calls anything.
  add_test(NAME guest_init_refuses_on_a_host
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/guest_init_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/guest-init)
  add_test(NAME build_root_of_the_scripts
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/build_root_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/build-root)
endif()
