# Launcher copies with one planted fault each, for the check kit's own test: a kit built from one
# must fail the case that fault breaks. Each is the tree's launcher, linked as the product is and
# with its resources (the stand-in payload, so a run installs), but for one source file compiled
# once more with a header forced in that plants the fault (tests/check_kit_faults/). That object
# takes the place of the library's copy at link time: the product's sources carry no hook.
#
#   launcher_fault_comctl32_import    comctl32 imported again, so the loader looks for it in the
#                                     launcher's folder first (and the copy links comctl32)
#   launcher_fault_user_environment   the setup programs started with the launcher's own
#                                     environment instead of the block built for them
#
# Each goes to <build>/check-kit-faults/<fault>/PQVirtualPortDriverSetup.exe, under the product's
# file name. Built by default in the x64 tree; in the x86 tree only on request.
#
# Defines: CHECK_KIT_FAULTS_DIR, CHECK_KIT_FAULT_TARGETS.
set(CHECK_KIT_FAULTS_DIR ${CMAKE_BINARY_DIR}/check-kit-faults)
set(CHECK_KIT_FAULT_HEADERS ${CMAKE_SOURCE_DIR}/tests/check_kit_faults)
set(CHECK_KIT_FAULT_TARGETS "")
if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  set(CHECK_KIT_FAULTS_EXCLUDE EXCLUDE_FROM_ALL)
else()
  set(CHECK_KIT_FAULTS_EXCLUDE "")
endif()

# check_kit_fault_launcher(<fault> SOURCE <file of installer/Packager> [LIBRARIES <libs>...]):
# the copy launcher_fault_<fault> with tests/check_kit_faults/<fault>_fault.h forced into SOURCE.
function(check_kit_fault_launcher fault)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE" "LIBRARIES")
  set(planted ${PACKAGER_DIR}/${arg_SOURCE})
  set(objects launcher_fault_${fault}_planted)
  add_library(${objects} OBJECT ${CHECK_KIT_FAULTS_EXCLUDE} ${planted})
  target_compile_options(${objects} PRIVATE ${LAUNCHER_SIZE_COMPILE_OPTIONS} ${LAUNCHER_WARNINGS}
    "SHELL:-include ${CHECK_KIT_FAULT_HEADERS}/${fault}_fault.h")
  target_link_libraries(${objects} PRIVATE packager_lib)
  set_target_properties(${objects} PROPERTIES LAUNCHER_PRODUCT_CODE ON)

  set(sources ${PACKAGER_EXECUTABLE_SOURCES})
  list(REMOVE_ITEM sources ${planted})
  set(target launcher_fault_${fault})
  add_executable(${target} WIN32 ${CHECK_KIT_FAULTS_EXCLUDE} ${sources} ${LAUNCHER_RESOURCE_SOURCES})
  target_compile_options(${target} PRIVATE ${LAUNCHER_SIZE_COMPILE_OPTIONS} ${LAUNCHER_WARNINGS})
  target_link_options(${target} PRIVATE -municode -s -Wl,--gc-sections -Wl,--tsaware)
  target_link_libraries(${target} PRIVATE ${objects} packager_lib ${arg_LIBRARIES})
  set_target_properties(${target} PROPERTIES LAUNCHER_PRODUCT_CODE ON
    OUTPUT_NAME PQVirtualPortDriverSetup RUNTIME_OUTPUT_DIRECTORY ${CHECK_KIT_FAULTS_DIR}/${fault})
  if(LAUNCHER_RESOURCE_DEPENDS)
    add_dependencies(${target} ${LAUNCHER_RESOURCE_DEPENDS})
  endif()
  set(CHECK_KIT_FAULT_TARGETS ${CHECK_KIT_FAULT_TARGETS} ${target} PARENT_SCOPE)
endfunction()

check_kit_fault_launcher(comctl32_import SOURCE main_win32.cpp LIBRARIES comctl32)
check_kit_fault_launcher(user_environment SOURCE setup/run_setup_win32.cpp)
