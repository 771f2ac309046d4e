# The launcher's sources, by what they may use. Portable files need no Win32 and are also built
# and unit-tested natively; Win32 files are the edge to the system (named *_win32.cpp); the
# executable's own files make the product from the library. A .cpp file here that is on no list,
# or on two, stops the configure: nothing is built or left out by accident.
#
# Defines: PACKAGER_DIR, PACKAGER_PORTABLE_SOURCES, PACKAGER_WIN32_SOURCES,
# PACKAGER_EXECUTABLE_SOURCES (absolute paths).
set(PACKAGER_DIR ${CMAKE_CURRENT_LIST_DIR})

set(PACKAGER_PORTABLE_SOURCES
  cleanup/cleanup_flow.cpp
  environment/child_environment.cpp
  folders/base_folder_owner.cpp
  folders/folder_paths.cpp
  folders/machine_folder_text.cpp
  install/install_flow.cpp
  launcher_phases.cpp
  payload/payload_table.cpp
  ports/ports_format.cpp
  setup/driver_mode_markers.cpp
  setup/launcher_options.cpp
  setup/setup_command_line.cpp
  setup/setup_run_outcome.cpp
  startup/startup_rules.cpp
  support/retry_policy.cpp
  window/message_catalog.cpp
  window/window_handshake.cpp
  work_folder/normal_form_path.cpp
  work_folder/work_folder_names.cpp
  work_folder/work_folder_security.cpp)

set(PACKAGER_WIN32_SOURCES
  cleanup/cleanup_flow_win32.cpp
  environment/child_environment_win32.cpp
  folders/folder_calls_win32.cpp
  folders/folder_services_win32.cpp
  folders/machine_folders_win32.cpp
  folders/nt_files_win32.cpp
  folders/tree_removal_win32.cpp
  install/install_flow_win32.cpp
  payload/image_pages_win32.cpp
  payload/install_payload_win32.cpp
  payload/resource_extraction_win32.cpp
  ports/ports_file_win32.cpp
  setup/driver_mode_markers_win32.cpp
  setup/run_setup_win32.cpp
  startup/startup_checks_win32.cpp
  support/account_win32.cpp
  support/phase_timing_win32.cpp
  support/retry_clock_win32.cpp
  support/runtime_failures_win32.cpp
  support/system_library_win32.cpp
  window/control_window_win32.cpp
  window/error_box_win32.cpp
  work_folder/work_folder_win32.cpp)

set(PACKAGER_EXECUTABLE_SOURCES
  main_win32.cpp)

file(GLOB_RECURSE _packager_found RELATIVE ${PACKAGER_DIR} CONFIGURE_DEPENDS ${PACKAGER_DIR}/*.cpp)
set(_packager_listed
  ${PACKAGER_PORTABLE_SOURCES} ${PACKAGER_WIN32_SOURCES} ${PACKAGER_EXECUTABLE_SOURCES})
set(_packager_problems "")
foreach(_source IN LISTS _packager_found _packager_listed)
  list(FIND _packager_found ${_source} _on_disk)
  set(_times 0)
  foreach(_listed IN LISTS _packager_listed)
    if(_listed STREQUAL _source)
      math(EXPR _times "${_times} + 1")
    endif()
  endforeach()
  if(_on_disk EQUAL -1)
    list(APPEND _packager_problems "${_source}: listed, but there is no such file")
  elseif(_times EQUAL 0)
    list(APPEND _packager_problems "${_source}: on no list")
  elseif(_times GREATER 1)
    list(APPEND _packager_problems "${_source}: on ${_times} lists")
  endif()
endforeach()
# The names keep saying which side a file is on.
foreach(_source IN LISTS PACKAGER_PORTABLE_SOURCES)
  if(_source MATCHES "_win32\\.cpp$")
    list(APPEND _packager_problems "${_source}: portable, but named as Win32 code")
  endif()
endforeach()
foreach(_source IN LISTS PACKAGER_WIN32_SOURCES PACKAGER_EXECUTABLE_SOURCES)
  if(NOT _source MATCHES "_win32\\.cpp$")
    list(APPEND _packager_problems "${_source}: Win32 code, but not named *_win32.cpp")
  endif()
endforeach()
if(_packager_problems)
  list(REMOVE_DUPLICATES _packager_problems)
  list(JOIN _packager_problems "\n  " _packager_text)
  message(FATAL_ERROR "installer/Packager/sources.cmake does not match the folder:\n"
    "  ${_packager_text}\nPut each .cpp file on exactly one list there.")
endif()

list(TRANSFORM PACKAGER_PORTABLE_SOURCES PREPEND ${PACKAGER_DIR}/)
list(TRANSFORM PACKAGER_WIN32_SOURCES PREPEND ${PACKAGER_DIR}/)
list(TRANSFORM PACKAGER_EXECUTABLE_SOURCES PREPEND ${PACKAGER_DIR}/)
