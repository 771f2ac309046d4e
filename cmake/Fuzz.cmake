# libFuzzer targets for the platform-free code (clang only). Each replays its committed corpus
# as a test, so an input that once crashed stays fixed.
option(LAUNCHER_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(LAUNCHER_FUZZ)
  file(GLOB FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  set(FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  foreach(source ${FUZZ_TARGET_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" corpus ${name})
    add_executable(${name} ${source} ${PACKAGER_PORTABLE_SOURCES})
    target_include_directories(${name} PRIVATE ${PACKAGER_DIR} ${CMAKE_SOURCE_DIR}/tests/fuzz
                                               ${CMAKE_SOURCE_DIR}/standins/inner_setup)
    target_compile_options(${name} PRIVATE ${FUZZ_FLAGS})
    target_link_options(${name} PRIVATE ${FUZZ_FLAGS})
    add_test(NAME ${name}_corpus_replay
             COMMAND ${name} -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus})
  endforeach()
endif()

# The fuzz command itself from a clean clone, with no build folder: one more build of the
# targets, a few seconds of fuzzing each.
if(LAUNCHER_FUZZ)
  add_test(NAME fuzz_from_clean_clone
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/fuzz_clean_clone_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/fuzz-clean-clone)
  set_tests_properties(fuzz_from_clean_clone PROPERTIES TIMEOUT 1200)
endif()
