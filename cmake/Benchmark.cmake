# The benchmark's own programs (built only by scripts/bench.sh, never by the test command):
#   bench_runner   times whole installer runs under Wine and prints the figures
#   floor_writer   the floor: writes and deletes the install payload and does nothing else
# and the build option that compiles the launcher's in-process phase figures in.

option(LAUNCHER_PHASE_TIMING "Compile in the launcher's phase figures (written when LAUNCHER_PHASE_TIMES names a file)" OFF)
if(LAUNCHER_PHASE_TIMING)
  target_compile_definitions(packager_lib PUBLIC LAUNCHER_PHASE_TIMING=1)
endif()

set(BENCH_DIR ${CMAKE_SOURCE_DIR}/tools/bench)

add_executable(bench_runner EXCLUDE_FROM_ALL ${BENCH_DIR}/bench_runner.cpp)
target_link_options(bench_runner PRIVATE -municode)
target_compile_options(bench_runner PRIVATE ${LAUNCHER_WARNINGS})
target_link_libraries(bench_runner PRIVATE psapi)

add_executable(floor_writer WIN32 EXCLUDE_FROM_ALL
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
