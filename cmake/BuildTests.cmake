# Tests of the build itself: the product inspection catches the faults it is there for (x86),
# a second build elsewhere gives the same product (x86), the release command, its signing through
# a command and its --verify, and the payload folders it and the build refuse (x86), a signed build, a payload with an empty file and the demo
# from a clean clone (x64, run under Wine).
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
  # The release command on this tree's payload folder: two more builds of the product.
  add_test(NAME release_command
    COMMAND bash ${BUILD_TESTS_DIR}/release_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/build-tests/release
      ${LAUNCHER_PAYLOAD_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(release_command PROPERTIES TIMEOUT 1800)
  # Signing through a command with a loopback timestamp, and --verify on changed copies of that
  # release: two builds that stop at signing, one release.
  add_test(NAME release_signing_command
    COMMAND bash ${BUILD_TESTS_DIR}/release_signing_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/release-signing ${LAUNCHER_PAYLOAD_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(release_signing_command PROPERTIES TIMEOUT 1200)
  # The release tools' plain functions: reading the signature tools' output, the SBOM's ids and
  # namespace, the SBOM against the resources.
  add_test(NAME release_tools_unit COMMAND /usr/bin/python3 ${BUILD_TESTS_DIR}/release_tools_test.py)
  # Payload folders the build and the release must refuse, or accept naming what they leave out.
  add_test(NAME payload_rules
    COMMAND bash ${BUILD_TESTS_DIR}/payload_rules_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/payload-rules ${LAUNCHER_PAYLOAD_DIR})
  set_tests_properties(payload_rules PROPERTIES TIMEOUT 1800)
elseif(LAUNCHER_TARGET_ARCH STREQUAL "x64")
  add_test(NAME signed_launcher
    COMMAND bash ${BUILD_TESTS_DIR}/signing_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/build-tests/signing
      ${LAUNCHER_PAYLOAD_DIR} ${WINE_TESTS_EXE})
  set_tests_properties(signed_launcher PROPERTIES
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 1200 RUN_SERIAL ON)
  # A payload with an empty file: one more build of the launcher, installing under Wine.
  add_test(NAME empty_payload_file
    COMMAND bash ${BUILD_TESTS_DIR}/empty_payload_file_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/empty-payload-file ${LAUNCHER_PAYLOAD_DIR} ${WINE_TESTS_EXE})
  set_tests_properties(empty_payload_file PROPERTIES
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" TIMEOUT 1200 RUN_SERIAL ON)
  # The README's first command from a clean clone, into a build root of its own: one more build
  # of the launcher, under a Wine prefix of its own.
  add_test(NAME demo_from_clean_clone
    COMMAND bash ${BUILD_TESTS_DIR}/demo_clean_clone_test.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/demo-clean-clone)
  set_tests_properties(demo_from_clean_clone PROPERTIES TIMEOUT 1200)
endif()
