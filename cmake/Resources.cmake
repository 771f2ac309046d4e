# The launcher's resource script: string tables (English and Japanese), icon group 115, version
# block, manifest and the 80 raw-data payload resources.
#
# installer/Packager/resources/launcher.rc is the script; it includes the parts generated from
# the payload table (payload_data.rc, payload_names.rci; written by Standins.cmake), the icon
# drawn by tools/make_icon.py and the manifest for this build's processor architecture.
#
# Defines: LAUNCHER_RESOURCE_SOURCES, LAUNCHER_RESOURCE_DEPENDS.

set(LAUNCHER_RESOURCE_DIR ${PACKAGER_DIR}/resources)

if(LAUNCHER_TARGET_ARCH STREQUAL "x86")
  set(LAUNCHER_MANIFEST_ARCH X86)
else()
  set(LAUNCHER_MANIFEST_ARCH amd64)
endif()
configure_file(${LAUNCHER_RESOURCE_DIR}/launcher.manifest.in
  ${LAUNCHER_GENERATED_RESOURCE_DIR}/launcher.manifest @ONLY)
# "8.70" for 8.7.0.x: the product version as the version block's text and the title state it.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "LAUNCHER_VERSION must be four numbers, not ${PROJECT_VERSION}")
endif()
set(LAUNCHER_PRODUCT_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}${PROJECT_VERSION_PATCH}")
configure_file(${LAUNCHER_RESOURCE_DIR}/launcher_version.h.in
  ${LAUNCHER_GENERATED_RESOURCE_DIR}/launcher_version.h @ONLY)
# The error boxes' caption is the title text too, from the same header.
target_include_directories(packager_lib PRIVATE ${LAUNCHER_GENERATED_RESOURCE_DIR})

set(LAUNCHER_ICON ${LAUNCHER_GENERATED_RESOURCE_DIR}/launcher.ico)
add_custom_command(
  OUTPUT ${LAUNCHER_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${LAUNCHER_ICON}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.py
  COMMENT "Drawing the launcher's icon"
  VERBATIM)
add_custom_target(launcher_icon DEPENDS ${LAUNCHER_ICON})

set(LAUNCHER_RESOURCE_SOURCES ${LAUNCHER_RESOURCE_DIR}/launcher.rc)
# The payload is part of the script's input: a changed payload file recompiles the resources.
set_source_files_properties(${LAUNCHER_RESOURCE_DIR}/launcher.rc PROPERTIES
  COMPILE_OPTIONS "-c;65001"
  INCLUDE_DIRECTORIES "${LAUNCHER_GENERATED_RESOURCE_DIR};${LAUNCHER_RESOURCE_DIR}"
  OBJECT_DEPENDS "${LAUNCHER_PAYLOAD_FILES};${LAUNCHER_ICON};${LAUNCHER_GENERATED_RESOURCE_DIR}/launcher.manifest;${LAUNCHER_GENERATED_RESOURCE_DIR}/launcher_version.h;${LAUNCHER_GENERATED_RESOURCE_DIR}/payload_data.rc;${LAUNCHER_GENERATED_RESOURCE_DIR}/payload_names.rci;${LAUNCHER_RESOURCE_DIR}/common_strings.rci")

set(LAUNCHER_RESOURCE_DEPENDS launcher_icon ${STANDIN_PAYLOAD_TARGET})
