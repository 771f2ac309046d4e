# The benchmark's own programs:
#   bench_runner   times whole installer runs under Wine and prints the figures
#   floor_writer   the floor: writes and deletes the install payload and does nothing else
# and the build option that compiles the launcher's in-process phase figures in. The x86-64
# tree builds both and tests the runner's plumbing with one short run (bench_plumbing); the
# benchmark itself is scripts/bench.sh, never part of the test command.

option(LAUNCHER_PHASE_TIMING "Compile in the launcher's phase figures (written when LAUNCHER_PHASE_TIMES names a file)" OFF)
if(LAUNCHER_PHASE_TIMING)
  target_compile_definitions(packager_lib PUBLIC LAUNCHER_PHASE_TIMING=1)
endif()

set(BENCH_DIR ${CMAKE_SOURCE_DIR}/tools/bench)
set(_bench_plumbing_tested OFF)
set(_bench_in_all EXCLUDE_FROM_ALL)
if(LAUNCHER_TARGET_ARCH STREQUAL "x64" AND NOT LAUNCHER_TEST_PROGRAM_BUILD)
  set(_bench_plumbing_tested ON)
  set(_bench_in_all "")
endif()

add_executable(bench_runner ${_bench_in_all} ${BENCH_DIR}/bench_runner.cpp)
target_link_options(bench_runner PRIVATE -municode)
target_compile_options(bench_runner PRIVATE ${LAUNCHER_WARNINGS})
target_link_libraries(bench_runner PRIVATE psapi)

add_executable(floor_writer WIN32 ${_bench_in_all}
  ${BENCH_DIR}/floor_writer.cpp ${PACKAGER_DIR}/payload/payload_table.cpp ${BENCH_DIR}/floor_writer.rc)
target_include_directories(floor_writer PRIVATE ${PACKAGER_DIR})
target_link_options(floor_writer PRIVATE -municode)
target_compile_options(floor_writer PRIVATE ${LAUNCHER_WARNINGS})
set_source_files_properties(${BENCH_DIR}/floor_writer.rc PROPERTIES
  INCLUDE_DIRECTORIES "${LAUNCHER_GENERATED_RESOURCE_DIR};${LAUNCHER_RESOURCE_DIR}"
  OBJECT_DEPENDS "${LAUNCHER_PAYLOAD_FILES};${LAUNCHER_GENERATED_RESOURCE_DIR}/payload_data.rc")
if(STANDIN_PAYLOAD_TARGET)
  add_dependencies(floor_writer ${STANDIN_PAYLOAD_TARGET})
endif()

# One short run of the runner over the floor, and runs whose phase part fails in each way the
# runner must refuse (tests/bench/bench_plumbing_test.sh).
if(_bench_plumbing_tested)
  add_test(NAME bench_plumbing
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/bench/bench_plumbing_test.sh ${CMAKE_SOURCE_DIR}
      $<TARGET_FILE:bench_runner> $<TARGET_FILE:floor_writer>)
  set_tests_properties(bench_plumbing PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" TIMEOUT 300 RUN_SERIAL ON)
endif()
