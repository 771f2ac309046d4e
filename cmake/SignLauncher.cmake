# Build-time step of the launcher target (cmake -P): signs EXE with the PKCS#12 file PKCS12, or
# says that the launcher is unsigned; also run by scripts/release.sh. The password comes from the
# file that the environment variable LAUNCHER_SIGN_PASSWORD_FILE names, else from the variable
# LAUNCHER_SIGN_PASSWORD, which reaches osslsigncode through a file that only the build's user can
# read, removed at once; never through a command line (which other users and logs can see).
# TIMESTAMP_URL adds an RFC 3161 timestamp.
# A failed signing removes EXE, so the next build links and signs it again instead of taking an
# unsigned file for up to date.
cmake_minimum_required(VERSION 3.20)

if(NOT PKCS12)
  message("launcher: unsigned (set LAUNCHER_SIGN_PKCS12 to sign)")
  return()
endif()

function(fail text)
  file(REMOVE "${EXE}" "${EXE}.signed")
  file(REMOVE_RECURSE "${WORK_DIR}")
  message(FATAL_ERROR "launcher: signing failed: ${text}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(CHMOD "${WORK_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT "$ENV{LAUNCHER_SIGN_PASSWORD_FILE}" STREQUAL "")
  set(pass_file "$ENV{LAUNCHER_SIGN_PASSWORD_FILE}")
  if(NOT EXISTS "${pass_file}")
    fail("LAUNCHER_SIGN_PASSWORD_FILE names no file: ${pass_file}")
  endif()
else()
  set(pass_file "${WORK_DIR}/pass")
  file(WRITE "${pass_file}" "$ENV{LAUNCHER_SIGN_PASSWORD}")
endif()

# A timestamp server's countersignature differs on every signing; without one, the signing time
# is SOURCE_DATE_EPOCH when given, so that the same key signs the same image into the same bytes.
set(timestamp "")
if(TIMESTAMP_URL)
  set(timestamp -ts "${TIMESTAMP_URL}")
elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(timestamp -time "$ENV{SOURCE_DATE_EPOCH}")
endif()
file(REMOVE "${EXE}.signed")
execute_process(
  COMMAND "${OSSLSIGNCODE}" sign -pkcs12 "${PKCS12}" -readpass "${pass_file}" -h sha256
    -n "Vantrel PQ Virtual Port Driver Installer" ${timestamp} -in "${EXE}" -out "${EXE}.signed"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT result EQUAL 0)
  fail("osslsigncode ended with ${result}: ${output}")
endif()
file(RENAME "${EXE}.signed" "${EXE}")
get_filename_component(name "${EXE}" NAME)
set(how "SHA-256")
if(TIMESTAMP_URL)
  string(APPEND how ", RFC 3161 timestamp by ${TIMESTAMP_URL}")
endif()
message("launcher: ${name} signed with ${PKCS12} (${how})")
