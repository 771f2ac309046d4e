# The Windows check kit (target windows_check_kit): one folder, <build>/windows-check-kit/, that
# a release engineer copies to a Windows machine and runs elevated there. It holds this tree's
# launcher built with the stand-in payload (the stand-ins are inside it), the check program
# check-launcher.exe, the logging DLL it plants and README.txt. Nothing in it needs installing:
# the check program is built by this tree's toolchain with the static runtime, like the
# launcher, and imports only system DLLs. tests/check_kit/ holds its sources; the portable
# ones are also unit-tested natively.
set(CHECK_KIT_DIR ${CMAKE_SOURCE_DIR}/tests/check_kit)
set(CHECK_KIT_OUTPUT_DIR ${CMAKE_BINARY_DIR}/windows-check-kit)

file(GLOB CHECK_KIT_SOURCES CONFIGURE_DEPENDS ${CHECK_KIT_DIR}/*.cpp)
# The kit runs the launcher as the Wine tests do (tests/wine/launcher_process.cpp).
add_executable(check_launcher ${CHECK_KIT_SOURCES} ${CMAKE_SOURCE_DIR}/tests/wine/launcher_process.cpp)
target_include_directories(check_launcher PRIVATE ${CHECK_KIT_DIR} ${CMAKE_SOURCE_DIR}/tests/wine
  ${STANDINS_DIR}/common)
target_compile_options(check_launcher PRIVATE ${LAUNCHER_WARNINGS} -Wno-missing-field-initializers)
target_link_options(check_launcher PRIVATE -municode -s)
# taskschd is only the interfaces' identifiers (a static library), not an import.
target_link_libraries(check_launcher PRIVATE packager_lib ole32 oleaut32 taskschd)
set_target_properties(check_launcher PROPERTIES
  OUTPUT_NAME check-launcher RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/check-kit-program)

# Built with the tree, so the test command always makes it: the x86 tree's is the shipped kit
# (the guest lane runs its program), the x64 tree's is the one its Wine test runs.
add_custom_target(windows_check_kit ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CHECK_KIT_OUTPUT_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CHECK_KIT_OUTPUT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:launcher> $<TARGET_FILE:check_launcher>
    $<TARGET_FILE:standin_planted_library> ${CHECK_KIT_OUTPUT_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CHECK_KIT_DIR}/README.txt ${CHECK_KIT_OUTPUT_DIR}/README.txt
  DEPENDS launcher check_launcher standin_planted_library ${CHECK_KIT_DIR}/README.txt
  COMMENT "Assembling the Windows check kit in ${CHECK_KIT_OUTPUT_DIR}"
  VERBATIM)
if(STANDIN_PAYLOAD_TARGET)
  add_dependencies(windows_check_kit ${STANDIN_PAYLOAD_TARGET})
endif()

if(NOT LAUNCHER_TARGET_ARCH STREQUAL "x64")
  return()
endif()

# Under Wine: the kit passes, each case Wine cannot answer is listed as not applicable with its
# reason, and nothing is left on the machine. Wine prefers native DLLs of the planted names,
# as wine_tests_planted_libraries has it, so a planted DLL would load where Wine searches.
set(CHECK_KIT_TEST ${CHECK_KIT_DIR}/windows_check_kit_test.sh)
add_test(NAME windows_check_kit
  COMMAND bash ${CHECK_KIT_TEST} ${CMAKE_SOURCE_DIR} ${CHECK_KIT_OUTPUT_DIR} pass)
set_tests_properties(windows_check_kit PROPERTIES TIMEOUT 300 RUN_SERIAL ON
  ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDLLOVERRIDES=comctl32,uxtheme,dwmapi,cryptbase=n,b")

# The kit against launchers with a planted fault (cmake/CheckKitFaults.cmake's targets): each
# fails the matching case, named. Registered at the end of the configure, once those targets
# exist.
function(check_kit_fault_tests)
  foreach(fault comctl32_import:planted_beside_launcher:comctl32=n,b
                user_environment:children_environment:comctl32,uxtheme,dwmapi,cryptbase=n,b)
    string(REPLACE ":" ";" parts ${fault})
    list(GET parts 0 name)
    list(GET parts 1 case)
    list(GET parts 2 overrides)
    if(NOT TARGET launcher_fault_${name})
      continue()
    endif()
    add_test(NAME windows_check_kit_fault_${name}
      COMMAND bash ${CHECK_KIT_TEST} ${CMAKE_SOURCE_DIR} ${CHECK_KIT_OUTPUT_DIR} fail:${case}
        ${CMAKE_BINARY_DIR}/check-kit-faults/${name}/PQVirtualPortDriverSetup.exe)
    set_tests_properties(windows_check_kit_fault_${name} PROPERTIES TIMEOUT 300 RUN_SERIAL ON
      ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDLLOVERRIDES=${overrides}")
  endforeach()
endfunction()
cmake_language(DEFER CALL check_kit_fault_tests)
