# Stand-ins for the programs the launcher carries (inner setup, cleanup library, port-emulator
# setups) and the stand-in payload folder built from them.
#
# LAUNCHER_PAYLOAD_DIR is the folder the resource script takes the 80 payload files from: the
# install files in the work-folder layout, the cleanup files in cleanup/. By default the build
# generates it (target standin_payload); point it at another folder to build a launcher with a
# payload of your own.
#
# Defines: LAUNCHER_PAYLOAD_DIR, LAUNCHER_PAYLOAD_FILES (absolute paths, table order),
# STANDIN_PAYLOAD_TARGET (empty for a payload of your own),
# the targets standin_inner_setup, standin_cleanup_library, standin_emulator_setup and
# standin_emulator_setup_other, standin_planted_library, and STANDIN_EMULATOR32_EXE / STANDIN_EMULATOR64_EXE.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(STANDINS_DIR ${CMAKE_SOURCE_DIR}/standins)
set(STANDIN_OUTPUT_DIR ${CMAKE_BINARY_DIR}/standins)
set(PAYLOAD_TABLE_FOLDERS ${PACKAGER_DIR}/payload/payload_folders.def)
set(PAYLOAD_TABLE_FILES ${PACKAGER_DIR}/payload/payload_files.def)
set(LAUNCHER_GENERATED_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)

set(STANDIN_DEFAULT_PAYLOAD_DIR ${CMAKE_BINARY_DIR}/standin-payload)
set(LAUNCHER_PAYLOAD_DIR ${STANDIN_DEFAULT_PAYLOAD_DIR} CACHE PATH
  "Folder with the launcher's 80 payload files: install files in the work-folder layout, cleanup files in cleanup/")

# A payload folder of one's own is checked before anything is generated or built from it: every
# file of the table there, each a regular file of less than 4 GiB, together within what a 32-bit
# launcher can carry (tools/payload_folder.py); files the table does not name are left out, and
# said so.
if(NOT LAUNCHER_PAYLOAD_DIR STREQUAL STANDIN_DEFAULT_PAYLOAD_DIR)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/payload_summary.py --check-only
      --folders ${PAYLOAD_TABLE_FOLDERS} --files ${PAYLOAD_TABLE_FILES} --payload-dir ${LAUNCHER_PAYLOAD_DIR}
    RESULT_VARIABLE _payload_check_result
    OUTPUT_VARIABLE _payload_left_out
    ERROR_VARIABLE _payload_check_error)
  # Indented, so CMake prints each line as it is instead of wrapping it.
  string(STRIP "${_payload_check_error}" _payload_check_error)
  string(REPLACE "\n" "\n  " _payload_check_error "  ${_payload_check_error}")
  string(STRIP "${_payload_left_out}" _payload_left_out)
  string(REPLACE "\n" "\n  " _payload_left_out "  ${_payload_left_out}")
  if(NOT _payload_check_result EQUAL 0)
    message(FATAL_ERROR "LAUNCHER_PAYLOAD_DIR cannot be built into the launcher:\n${_payload_check_error}")
  endif()
  if(NOT _payload_left_out STREQUAL "  ")
    message(WARNING "LAUNCHER_PAYLOAD_DIR holds files the launcher leaves out:\n${_payload_left_out}")
  endif()
endif()

# The payload table, read once for the payload folder and the resource script: the RCDATA
# lines, the file-name strings and the list of files (payload_files.cmake).
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/payload_rc.py
    --folders ${PAYLOAD_TABLE_FOLDERS} --files ${PAYLOAD_TABLE_FILES}
    --payload-dir ${LAUNCHER_PAYLOAD_DIR} --out-dir ${LAUNCHER_GENERATED_RESOURCE_DIR}
  RESULT_VARIABLE _payload_rc_result
  ERROR_VARIABLE _payload_rc_error)
if(NOT _payload_rc_result EQUAL 0)
  message(FATAL_ERROR "Cannot read the payload table: ${_payload_rc_error}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PAYLOAD_TABLE_FOLDERS} ${PAYLOAD_TABLE_FILES}
  ${CMAKE_SOURCE_DIR}/tools/payload_rc.py ${CMAKE_SOURCE_DIR}/tools/payload_def.py
  ${CMAKE_SOURCE_DIR}/tools/payload_summary.py ${CMAKE_SOURCE_DIR}/tools/payload_folder.py)
include(${LAUNCHER_GENERATED_RESOURCE_DIR}/payload_files.cmake)
list(TRANSFORM LAUNCHER_PAYLOAD_RELATIVE_FILES PREPEND "${LAUNCHER_PAYLOAD_DIR}/"
  OUTPUT_VARIABLE LAUNCHER_PAYLOAD_FILES)

# --- The stand-in programs, statically linked like the launcher ---------------------------------
# Stripped: their symbols would only add weight to the payload.
set(STANDIN_LINK_OPTIONS -s)

file(GLOB STANDIN_INNER_SETUP_SOURCES CONFIGURE_DEPENDS ${STANDINS_DIR}/inner_setup/*.cpp)
add_executable(standin_inner_setup WIN32 ${STANDIN_INNER_SETUP_SOURCES})
target_include_directories(standin_inner_setup PRIVATE
  ${STANDINS_DIR}/inner_setup ${STANDINS_DIR}/common)
target_compile_options(standin_inner_setup PRIVATE ${LAUNCHER_WARNINGS})
target_link_options(standin_inner_setup PRIVATE -municode ${STANDIN_LINK_OPTIONS})
set_target_properties(standin_inner_setup PROPERTIES
  OUTPUT_NAME setup RUNTIME_OUTPUT_DIRECTORY ${STANDIN_OUTPUT_DIR})

# A stand-in DLL <target> from standins/<folder>/<folder>.cpp and its .def, as <name>.dll.
function(standin_library target folder name)
  add_library(${target} SHARED
    ${STANDINS_DIR}/${folder}/${folder}.cpp
    ${STANDINS_DIR}/${folder}/${folder}.def)
  target_include_directories(${target} PRIVATE ${STANDINS_DIR}/common)
  target_compile_options(${target} PRIVATE ${LAUNCHER_WARNINGS})
  target_link_options(${target} PRIVATE ${STANDIN_LINK_OPTIONS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${STANDIN_OUTPUT_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${STANDIN_OUTPUT_DIR}/lib)
endfunction()

standin_library(standin_cleanup_library cleanup_library PQCOMUSBCLN)

# The port-emulator setup: one source, built by this toolchain for the build's word size and by
# a direct compiler call for the other one, since the payload carries both. That call keeps the
# posix-model compiler: its program is in the product's payload, and another compiler would
# change the product's bytes.
set(STANDIN_EMULATOR_SOURCE ${STANDINS_DIR}/emulator_setup/emulator_setup.cpp)
add_executable(standin_emulator_setup WIN32 ${STANDIN_EMULATOR_SOURCE})
target_include_directories(standin_emulator_setup PRIVATE ${STANDINS_DIR}/common)
target_compile_options(standin_emulator_setup PRIVATE ${LAUNCHER_WARNINGS})
target_link_options(standin_emulator_setup PRIVATE -municode ${STANDIN_LINK_OPTIONS})

if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  set(_emulator_own_name VPESetup32)
  set(_emulator_other_name VPESetup64)
  find_program(STANDIN_OTHER_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++ REQUIRED)
else()
  set(_emulator_own_name VPESetup64)
  set(_emulator_other_name VPESetup32)
  find_program(STANDIN_OTHER_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++ REQUIRED)
endif()
set_target_properties(standin_emulator_setup PROPERTIES
  OUTPUT_NAME ${_emulator_own_name} RUNTIME_OUTPUT_DIRECTORY ${STANDIN_OUTPUT_DIR})

set(_emulator_other_exe ${STANDIN_OUTPUT_DIR}/other/${_emulator_other_name}.exe)
add_custom_command(
  OUTPUT ${_emulator_other_exe}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STANDIN_OUTPUT_DIR}/other
  COMMAND ${STANDIN_OTHER_CXX} -std=c++17 -O2 ${LAUNCHER_WARNINGS}
    -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0601
    -I${STANDINS_DIR}/common -mwindows -municode -static -static-libgcc -static-libstdc++ ${STANDIN_LINK_OPTIONS}
    ${LAUNCHER_PATH_MAP_OPTIONS} -Wl,--no-insert-timestamp
    -o ${_emulator_other_exe} ${STANDIN_EMULATOR_SOURCE}
  DEPENDS ${STANDIN_EMULATOR_SOURCE} ${STANDINS_DIR}/common/standin_win32.h
  COMMENT "Building ${_emulator_other_name}.exe with ${STANDIN_OTHER_CXX}"
  VERBATIM)
add_custom_target(standin_emulator_setup_other ALL DEPENDS ${_emulator_other_exe})

if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  set(STANDIN_EMULATOR32_EXE $<TARGET_FILE:standin_emulator_setup>)
  set(STANDIN_EMULATOR64_EXE ${_emulator_other_exe})
else()
  set(STANDIN_EMULATOR32_EXE ${_emulator_other_exe})
  set(STANDIN_EMULATOR64_EXE $<TARGET_FILE:standin_emulator_setup>)
endif()

# --- The payload folder ---------------------------------------------------------------------------

if(LAUNCHER_PAYLOAD_DIR STREQUAL STANDIN_DEFAULT_PAYLOAD_DIR)
  add_custom_command(
    OUTPUT ${LAUNCHER_PAYLOAD_FILES}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_standin_payload.py
      --folders ${PAYLOAD_TABLE_FOLDERS} --files ${PAYLOAD_TABLE_FILES}
      --out ${LAUNCHER_PAYLOAD_DIR}
      --inner-setup $<TARGET_FILE:standin_inner_setup>
      --cleanup-library $<TARGET_FILE:standin_cleanup_library>
      --emulator32 ${STANDIN_EMULATOR32_EXE}
      --emulator64 ${STANDIN_EMULATOR64_EXE}
    DEPENDS standin_inner_setup standin_cleanup_library standin_emulator_setup
      ${_emulator_other_exe} standin_emulator_setup_other
      ${CMAKE_SOURCE_DIR}/tools/make_standin_payload.py ${CMAKE_SOURCE_DIR}/tools/payload_def.py
      ${PAYLOAD_TABLE_FOLDERS} ${PAYLOAD_TABLE_FILES}
    COMMENT "Generating the stand-in payload in ${LAUNCHER_PAYLOAD_DIR}"
    VERBATIM)
  add_custom_target(standin_payload ALL DEPENDS ${LAUNCHER_PAYLOAD_FILES})
  set(STANDIN_PAYLOAD_TARGET standin_payload)
else()
  # A payload of one's own was checked above.
  set(STANDIN_PAYLOAD_TARGET "")
endif()

# --- A DLL a hostile user plants beside the launcher under system DLLs' names (tests of the loader)
standin_library(standin_planted_library planted_library planted_library)

# --- A second program that keeps renaming a folder away and back (tests of the held work folder)
add_executable(standin_folder_renamer ${STANDINS_DIR}/folder_renamer/folder_renamer.cpp)
target_compile_options(standin_folder_renamer PRIVATE ${LAUNCHER_WARNINGS})
target_link_options(standin_folder_renamer PRIVATE -municode ${STANDIN_LINK_OPTIONS})
set_target_properties(standin_folder_renamer PROPERTIES
  OUTPUT_NAME folder_renamer RUNTIME_OUTPUT_DIRECTORY ${STANDIN_OUTPUT_DIR})
