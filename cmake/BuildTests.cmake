# Tests of the build itself: the product inspection catches the faults it is there for (x86),
# a second build elsewhere gives the same product (x86), and a signed build (x64, run under Wine).
set(BUILD_TESTS_DIR ${CMAKE_SOURCE_DIR}/tests/build)
if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  add_test(NAME inspection_catches_faults
    COMMAND bash ${BUILD_TESTS_DIR}/import_check_test.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:launcher>
      ${CMAKE_BINARY_DIR}/build-tests/inspection)
  set(_own_payload "")
  if(NOT STANDIN_PAYLOAD_TARGET)
    set(_own_payload ${LAUNCHER_PAYLOAD_DIR})
  endif()
  add_test(NAME reproducible_product
    COMMAND bash ${BUILD_TESTS_DIR}/reproducibility_test.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:launcher>
      ${LAUNCHER_PAYLOAD_DIR} ${CMAKE_BINARY_DIR}/build-tests/reproducibility ${CMAKE_TOOLCHAIN_FILE}
      ${_own_payload})
  set_tests_properties(reproducible_product PROPERTIES TIMEOUT 1200)
elseif(LAUNCHER_TARGET_ARCH STREQUAL "x64")
  add_test(NAME signed_launcher
    COMMAND bash ${BUILD_TESTS_DIR}/signing_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/build-tests/signing
      ${LAUNCHER_PAYLOAD_DIR} ${WINE_TESTS_EXE})
  set_tests_properties(signed_launcher PROPERTIES
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 1200 RUN_SERIAL ON)
endif()
