# The Wine tests built for 32-bit x86, for the x86 guest lane (scripts/test-x86-guest.sh): this
# machine runs no 32-bit code, so they run in a qemu guest with 32-bit Wine, against the product
# built by this tree, exactly as shipped. Built only on request: target guest_lane (the tests,
# the product, the stand-in payload). The test program comes from the test-program sub-build
# (guest-tests/; cmake/TestPrograms.cmake).
if(NOT LAUNCHER_TARGET_ARCH STREQUAL "x86")
  return()
endif()

if(LAUNCHER_TEST_PROGRAM_BUILD)
  file(GLOB GUEST_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/wine/*.cpp ${CMAKE_SOURCE_DIR}/tests/guest/*.cpp)
  launcher_define_test_program(guest_tests ${GUEST_TEST_SOURCES})
  return()
endif()

launcher_test_program(guest_tests EXCLUDE_FROM_ALL GUEST_TESTS_EXE)
add_custom_target(guest_lane DEPENDS guest_tests_build launcher ${STANDIN_PAYLOAD_TARGET})

# The fault lane for the shipped file (target guest_fault_lane), also run in the guest.
option(LAUNCHER_FAULT_LANE "Build the fault-injection lane" ON)
if(LAUNCHER_FAULT_LANE)
  include(cmake/FaultTests.cmake)
endif()
