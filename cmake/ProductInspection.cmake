# Inspection of the built launcher without running it: file format, GUI subsystem, system-only
# imports and the resources (scripts/inspect-product.sh). The 32-bit product cannot run on the
# build machines, so this is how its build is checked; the x86-64 build gets the same check.
if(LAUNCHER_TARGET_ARCH STREQUAL "x86" OR LAUNCHER_TARGET_ARCH STREQUAL "x64")
  add_test(NAME product_inspection
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/inspect-product.sh
      $<TARGET_FILE:launcher> ${LAUNCHER_TARGET_ARCH} ${LAUNCHER_PAYLOAD_DIR})
endif()
