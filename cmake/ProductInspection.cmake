# Inspection of the built launcher without running it: file format, GUI subsystem, system-only
# imports, the resources, the version against its one source, no link timestamp, and the
# signature when the build signs (scripts/inspect-product.sh). The 32-bit product cannot run on
# the build machines, so this is how its build is checked; the x86-64 build gets the same check.
# The 32-bit product must also load on Windows 2000: its imports are checked against the lists of
# what that system exports (tools/win2000_exports).
if(LAUNCHER_TARGET_ARCH STREQUAL "x86" OR LAUNCHER_TARGET_ARCH STREQUAL "x64")
  set(_inspection_options
    --version ${PROJECT_VERSION} --manifest-version ${LAUNCHER_MANIFEST_VERSION}
    --version-letter ${LAUNCHER_VERSION_LETTER})
  if(LAUNCHER_SIGN_PKCS12)
    list(APPEND _inspection_options --signed)
  endif()
  if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
    list(APPEND _inspection_options --oldest-system-exports ${CMAKE_SOURCE_DIR}/tools/win2000_exports)
  endif()
  add_test(NAME product_inspection
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/inspect-product.sh ${_inspection_options}
      $<TARGET_FILE:launcher> ${LAUNCHER_TARGET_ARCH} ${LAUNCHER_PAYLOAD_DIR})
  # Damaged copies of this build's launcher, each of which the inspection must refuse.
  add_test(NAME inspection_refuses_damaged_resources
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/resource_faults_test.sh ${CMAKE_SOURCE_DIR}
      $<TARGET_FILE:launcher> ${LAUNCHER_TARGET_ARCH} ${LAUNCHER_PAYLOAD_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/resource-faults ${_inspection_options})
  # Damaged copies that pefile reads without an error, each of which the inspection must refuse.
  add_test(NAME inspection_reads_strictly_where_pefile_does_not
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/build/strict_reading_test.sh ${CMAKE_SOURCE_DIR}
      $<TARGET_FILE:launcher> ${LAUNCHER_TARGET_ARCH} ${LAUNCHER_PAYLOAD_DIR}
      ${CMAKE_BINARY_DIR}/build-tests/strict-reading ${_inspection_options})
endif()
