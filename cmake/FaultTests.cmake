# The fault-injection lane (tests/faults/): whole runs of the x86-64 launcher in which the n-th
# call to the system fails, checked against the invariants of tests/faults/fault_invariants.h.
# Built by the tree's own compilers like the launcher; nothing here is linked into the launcher.
#
#   fault_plan      the library loaded into the launcher (fault_plan.dll)
#   fault_runner    starts the runs, chooses the positions, checks each run
#   fault_symbols_launcher   the launcher linked again from the same objects without -s: its
#                   symbols name the call sites (the runner checks that its code is the same)
#   fault_planted_launcher   a launcher from the same sources with planted faults (failures
#                   it ignores or mishandles, tests/faults/planted_fault.h) that the self-check
#                   shows the sweep catches, each for the invariant it breaks
# The test fault_sweep_sampled runs the sampled sweep; scripts/fault-sweep.sh the full one.
#
# The x86 tree builds the library, the runner and the unstripped copy for its own word size, only
# on request (target guest_fault_lane): they run in the 32-bit guest, against the product as
# shipped (scripts/fault-sweep.sh --i686, and a small sample in the guest lane).
set(FAULTS_DIR ${CMAKE_SOURCE_DIR}/tests/faults)
set(FAULTS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/faults)
if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  set(FAULTS_EXCLUDE EXCLUDE_FROM_ALL)
else()
  set(FAULTS_EXCLUDE "")
endif()

add_library(fault_plan SHARED ${FAULTS_EXCLUDE} ${FAULTS_DIR}/fault_plan_dll.cpp)
target_compile_options(fault_plan PRIVATE ${LAUNCHER_WARNINGS} -O2)
set_target_properties(fault_plan PROPERTIES PREFIX "" OUTPUT_NAME fault_plan
  RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR} ARCHIVE_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR}/lib)

add_executable(fault_runner ${FAULTS_EXCLUDE}
  ${FAULTS_DIR}/fault_runner.cpp ${FAULTS_DIR}/fault_runs.cpp ${FAULTS_DIR}/fault_injection.cpp
  ${FAULTS_DIR}/fault_invariants.cpp ${FAULTS_DIR}/fault_excuses.cpp ${FAULTS_DIR}/fault_meeting.cpp
  ${FAULTS_DIR}/fault_tally.cpp
  ${FAULTS_DIR}/fault_allowed_calls.cpp ${FAULTS_DIR}/fault_positions.cpp ${FAULTS_DIR}/image_symbols.cpp
  ${CMAKE_SOURCE_DIR}/tests/wine/launcher_process.cpp ${CMAKE_SOURCE_DIR}/tests/wine/registry_fixture.cpp)
target_include_directories(fault_runner PRIVATE ${FAULTS_DIR} ${CMAKE_SOURCE_DIR}/tests/wine
  ${CMAKE_SOURCE_DIR}/standins/common)
target_compile_options(fault_runner PRIVATE ${LAUNCHER_WARNINGS})
target_link_options(fault_runner PRIVATE -municode)
set_target_properties(fault_runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR})

# The launcher again, from the very objects of the product, linked without stripping.
add_executable(fault_symbols_launcher WIN32 ${FAULTS_EXCLUDE} ${PACKAGER_EXECUTABLE_SOURCES}
  ${LAUNCHER_RESOURCE_SOURCES})
target_compile_options(fault_symbols_launcher PRIVATE ${LAUNCHER_SIZE_COMPILE_OPTIONS} ${LAUNCHER_WARNINGS})
target_link_options(fault_symbols_launcher PRIVATE -municode -Wl,--gc-sections -Wl,--tsaware)
target_link_libraries(fault_symbols_launcher PRIVATE packager_lib)
set_target_properties(fault_symbols_launcher PROPERTIES LAUNCHER_PRODUCT_CODE ON
  OUTPUT_NAME PQVirtualPortDriverSetup-symbols RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR})

if(LAUNCHER_RESOURCE_DEPENDS)
  add_dependencies(fault_symbols_launcher ${LAUNCHER_RESOURCE_DEPENDS})
endif()

if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  add_custom_target(guest_fault_lane DEPENDS fault_plan fault_runner fault_symbols_launcher launcher
    ${STANDIN_PAYLOAD_TARGET})
  return()
endif()

# The checker on hand-made runs: no launcher runs.
add_executable(fault_checker_test ${FAULTS_DIR}/fault_checker_test.cpp ${FAULTS_DIR}/fault_invariants.cpp
  ${FAULTS_DIR}/fault_excuses.cpp ${FAULTS_DIR}/fault_meeting.cpp ${FAULTS_DIR}/fault_tally.cpp ${FAULTS_DIR}/fault_runs.cpp
  ${FAULTS_DIR}/fault_injection.cpp ${CMAKE_SOURCE_DIR}/tests/wine/launcher_process.cpp
  ${CMAKE_SOURCE_DIR}/tests/wine/registry_fixture.cpp)
target_include_directories(fault_checker_test PRIVATE ${FAULTS_DIR} ${CMAKE_SOURCE_DIR}/tests/wine
  ${CMAKE_SOURCE_DIR}/standins/common)
target_compile_options(fault_checker_test PRIVATE ${LAUNCHER_WARNINGS})
target_link_options(fault_checker_test PRIVATE -municode)
set_target_properties(fault_checker_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR})

# Call sites of both word sizes named alike: no launcher runs.
add_executable(fault_symbols_test ${FAULTS_DIR}/image_symbols_test.cpp ${FAULTS_DIR}/image_symbols.cpp
  ${CMAKE_SOURCE_DIR}/tests/wine/launcher_process.cpp)
target_include_directories(fault_symbols_test PRIVATE ${FAULTS_DIR} ${CMAKE_SOURCE_DIR}/tests/wine
  ${CMAKE_SOURCE_DIR}/standins/common)
target_compile_options(fault_symbols_test PRIVATE ${LAUNCHER_WARNINGS})
set_target_properties(fault_symbols_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR})

# Naming and choosing positions on hand-made counting runs: no launcher runs.
add_executable(fault_positions_test ${FAULTS_DIR}/fault_positions_test.cpp ${FAULTS_DIR}/fault_positions.cpp
  ${FAULTS_DIR}/fault_allowed_calls.cpp ${FAULTS_DIR}/image_symbols.cpp ${CMAKE_SOURCE_DIR}/tests/wine/launcher_process.cpp)
target_include_directories(fault_positions_test PRIVATE ${FAULTS_DIR} ${CMAKE_SOURCE_DIR}/tests/wine
  ${CMAKE_SOURCE_DIR}/standins/common)
target_compile_options(fault_positions_test PRIVATE ${LAUNCHER_WARNINGS})
set_target_properties(fault_positions_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR})

# The planted faults: the same sources, with the files that make the planted calls compiled once
# more, each call replaced by one whose failure the launcher cannot see (tests/faults/planted_fault.h).
# The objects built here take the place of the library's copies at link time.
add_executable(fault_planted_launcher WIN32 ${PACKAGER_EXECUTABLE_SOURCES} ${LAUNCHER_RESOURCE_SOURCES}
  ${PACKAGER_DIR}/payload/resource_extraction_win32.cpp ${PACKAGER_DIR}/folders/nt_files_win32.cpp
  ${PACKAGER_DIR}/ports/ports_file_win32.cpp ${PACKAGER_DIR}/window/control_window_win32.cpp
  ${PACKAGER_DIR}/folders/tree_removal_win32.cpp ${PACKAGER_DIR}/install/install_flow.cpp)
target_compile_options(fault_planted_launcher PRIVATE ${LAUNCHER_SIZE_COMPILE_OPTIONS} ${LAUNCHER_WARNINGS}
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${FAULTS_DIR}/planted_fault.h>")
target_link_options(fault_planted_launcher PRIVATE -municode -Wl,--gc-sections)
target_link_libraries(fault_planted_launcher PRIVATE packager_lib)
set_target_properties(fault_planted_launcher PROPERTIES LAUNCHER_PRODUCT_CODE ON
  OUTPUT_NAME PQVirtualPortDriverSetup-planted RUNTIME_OUTPUT_DIRECTORY ${FAULTS_OUTPUT_DIR})
if(LAUNCHER_RESOURCE_DEPENDS)
  add_dependencies(fault_planted_launcher ${LAUNCHER_RESOURCE_DEPENDS})
endif()

add_custom_target(fault_tests ALL DEPENDS fault_plan fault_runner fault_checker_test fault_symbols_test fault_positions_test
  fault_symbols_launcher
  fault_planted_launcher launcher ${STANDIN_PAYLOAD_TARGET})

to_wine_path(FAULT_PLAN_DLL_WINE ${FAULTS_OUTPUT_DIR}/fault_plan.dll)
to_wine_path(FAULT_SYMBOLS_WINE ${FAULTS_OUTPUT_DIR}/PQVirtualPortDriverSetup-symbols.exe)
to_wine_path(FAULT_PLANTED_WINE ${FAULTS_OUTPUT_DIR}/PQVirtualPortDriverSetup-planted.exe)
to_wine_path(FAULT_PINNED_WINE ${FAULTS_DIR}/pinned_positions.txt)
set(FAULT_TEST_ENVIRONMENT ${WINE_TEST_ENVIRONMENT}
  "FAULT_PLAN_DLL=${FAULT_PLAN_DLL_WINE}"
  "FAULT_SYMBOLS_EXE=${FAULT_SYMBOLS_WINE}"
  "FAULT_PLANTED_EXE=${FAULT_PLANTED_WINE}"
  "FAULT_PINNED=${FAULT_PINNED_WINE}")
add_test(NAME fault_sweep_sampled COMMAND ${WINE_RUN} ${FAULTS_OUTPUT_DIR}/fault_runner.exe --sampled)
set_tests_properties(fault_sweep_sampled PROPERTIES ENVIRONMENT "${FAULT_TEST_ENVIRONMENT}"
  TIMEOUT 1800 RUN_SERIAL ON)
add_test(NAME fault_checker COMMAND ${WINE_RUN} ${FAULTS_OUTPUT_DIR}/fault_checker_test.exe)
set_tests_properties(fault_checker PROPERTIES ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 300)
add_test(NAME fault_symbols COMMAND ${WINE_RUN} ${FAULTS_OUTPUT_DIR}/fault_symbols_test.exe)
set_tests_properties(fault_symbols PROPERTIES ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 120)
add_test(NAME fault_positions COMMAND ${WINE_RUN} ${FAULTS_OUTPUT_DIR}/fault_positions_test.exe)
set_tests_properties(fault_positions PROPERTIES ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 120)
# A sample that lost a pinned row, or its pinned rows' file, fails.
add_test(NAME fault_pinned_rows_kept
  COMMAND bash ${FAULTS_DIR}/pinned_rows_kept_test.sh ${WINE_RUN} ${FAULTS_OUTPUT_DIR}/fault_runner.exe)
set_tests_properties(fault_pinned_rows_kept PROPERTIES ENVIRONMENT "${FAULT_TEST_ENVIRONMENT}"
  TIMEOUT 600 RUN_SERIAL ON)
add_test(NAME fault_sweep_self_check COMMAND ${WINE_RUN} ${FAULTS_OUTPUT_DIR}/fault_runner.exe --self-check)
set_tests_properties(fault_sweep_self_check PROPERTIES ENVIRONMENT "${FAULT_TEST_ENVIRONMENT}"
  TIMEOUT 600 RUN_SERIAL ON)
