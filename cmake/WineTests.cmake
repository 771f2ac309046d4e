# Tests that run under 64-bit Wine: only the x86-64 build can run there. The 32-bit product
# is checked by inspecting the file.
function(to_wine_path out path)
  string(REPLACE "/" "\\" windows "${path}")
  set(${out} "Z:${windows}" PARENT_SCOPE)
endfunction()

if(LAUNCHER_TARGET_ARCH STREQUAL "x64")
  file(GLOB WINE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*.cpp)
  if(LAUNCHER_TEST_PROGRAM_BUILD)
    launcher_define_test_program(wine_tests ${WINE_TEST_SOURCES})
    return()
  endif()

  # The test program (wine-tests/wine_tests.exe); the target wine_tests also builds what it runs:
  # the launcher, its payload, the folder renamer the race tests start, the DLL the loader
  # tests plant and the check kit's launchers with planted faults.
  launcher_test_program(wine_tests ALL WINE_TESTS_EXE)
  add_custom_target(wine_tests ALL
    DEPENDS wine_tests_build launcher standin_folder_renamer standin_planted_library ${STANDIN_PAYLOAD_TARGET}
    ${CHECK_KIT_FAULT_TARGETS})

  # Wine itself comes from the environment the tests run in (WINE, WINESERVER; otherwise the
  # one scripts/wine-env.sh finds), not from the configure.
  to_wine_path(WINE_LAUNCHER_EXE
    ${CMAKE_BINARY_DIR}/installer/Packager/PQVirtualPortDriverSetup.exe)
  to_wine_path(WINE_PAYLOAD_DIR ${LAUNCHER_PAYLOAD_DIR})
  to_wine_path(WINE_SCRATCH_DIR ${CMAKE_BINARY_DIR}/wine-scratch)
  to_wine_path(WINE_CHECK_KIT_FAULTS_DIR ${CHECK_KIT_FAULTS_DIR})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/wine-scratch)
  set(WINE_TEST_ENVIRONMENT
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    "LAUNCHER_EXE=${WINE_LAUNCHER_EXE}"
    "LAUNCHER_PAYLOAD_DIR=${WINE_PAYLOAD_DIR}"
    "LAUNCHER_SCRATCH_DIR=${WINE_SCRATCH_DIR}")
  # Only for the entries whose tests run the check kit's launchers with planted faults.
  set(WINE_CHECK_KIT_FAULTS "CHECK_KIT_FAULTS_DIR=${WINE_CHECK_KIT_FAULTS_DIR}")
  set(WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
  # Each GoogleTest entry writes its cases where the test command counts them (scripts/test.sh).
  to_wine_path(WINE_GTEST_RESULTS ${CMAKE_BINARY_DIR}/gtest-results)
  # The planted-DLL tests run in an entry of their own (below).
  add_test(NAME wine_tests COMMAND ${WINE_RUN} ${WINE_TESTS_EXE} --gtest_filter=-PlantedLibrary.*)
  set_tests_properties(wine_tests PROPERTIES TIMEOUT 900 RUN_SERIAL ON
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT};${WINE_CHECK_KIT_FAULTS};GTEST_OUTPUT=xml:${WINE_GTEST_RESULTS}\\wine_tests.xml")

  # Wine takes the user's language from the Unix locale at process start: one process per
  # language runs the language-dependent tests.
  foreach(language ja:ja_JP zh_CN:zh_CN zh_TW:zh_TW zh_HK:zh_HK de:de_DE)
    string(REPLACE ":" ";" parts ${language})
    list(GET parts 0 name)
    list(GET parts 1 locale)
    add_test(NAME wine_tests_language_${name}
      COMMAND ${WINE_RUN} ${WINE_TESTS_EXE} --gtest_filter=*FollowTheUsersLanguage*)
    set(results "GTEST_OUTPUT=xml:${WINE_GTEST_RESULTS}\\wine_tests_language_${name}.xml")
    set_tests_properties(wine_tests_language_${name} PROPERTIES TIMEOUT 300 RUN_SERIAL ON
      ENVIRONMENT "${WINE_TEST_ENVIRONMENT};LC_ALL=${locale}.UTF-8;LAUNCHER_TEST_LANGUAGE=${name};${results}")
  endforeach()

  # Wine takes WINEDLLOVERRIDES from the Unix environment a process starts with, not from the
  # block CreateProcessW hands on: the planted-DLL tests get it for their whole process, so that
  # Wine, like Windows, loads a DLL of these names found beside a program before its own.
  # (version.dll stays Wine's: Wine's own user32 imports it and Wine keeps no KnownDLLs, so any
  # program would load a planted one before its first instruction.)
  add_test(NAME wine_tests_planted_libraries
    COMMAND ${WINE_RUN} ${WINE_TESTS_EXE} --gtest_filter=PlantedLibrary.*)
  set_tests_properties(wine_tests_planted_libraries PROPERTIES TIMEOUT 300 RUN_SERIAL ON
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT};${WINE_CHECK_KIT_FAULTS};WINEDLLOVERRIDES=comctl32,uxtheme,dwmapi,cryptbase=n,b;GTEST_OUTPUT=xml:${WINE_GTEST_RESULTS}\\wine_tests_planted_libraries.xml")

  # The fault lane: its sampled sweep and self-check are part of the test command.
  option(LAUNCHER_FAULT_LANE "Build the fault-injection lane and register its tests" ON)
  if(LAUNCHER_FAULT_LANE)
    include(cmake/FaultTests.cmake)
  endif()
endif()

if(NOT LAUNCHER_TEST_PROGRAM_BUILD)
  include(cmake/ProductInspection.cmake OPTIONAL)
  include(cmake/BuildTests.cmake)
endif()
