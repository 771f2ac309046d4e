# Authenticode signing of the launcher with osslsigncode (SHA-256), after every other step that
# writes the file. Given a PKCS#12 file in LAUNCHER_SIGN_PKCS12, the launcher target signs; its
# password is read at build time from the file the environment variable
# LAUNCHER_SIGN_PASSWORD_FILE names, or from the variable LAUNCHER_SIGN_PASSWORD, so it is never
# stored in the cache, a build file or a log. Without a PKCS#12 file the build says, in one
# line, that the launcher is unsigned.
set(LAUNCHER_SIGN_PKCS12 "" CACHE FILEPATH
  "PKCS#12 file to sign the launcher with (password: the file named by the environment variable LAUNCHER_SIGN_PASSWORD_FILE, or LAUNCHER_SIGN_PASSWORD)")
set(LAUNCHER_SIGN_TIMESTAMP_URL "" CACHE STRING
  "RFC 3161 timestamp server for the signature (optional; a timestamped build is not reproducible)")

if(LAUNCHER_SIGN_PKCS12)
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  if(NOT EXISTS "${LAUNCHER_SIGN_PKCS12}")
    message(FATAL_ERROR "LAUNCHER_SIGN_PKCS12 names no file: ${LAUNCHER_SIGN_PKCS12}")
  endif()
endif()

add_custom_command(TARGET launcher POST_BUILD
  COMMAND ${CMAKE_COMMAND}
    -DEXE=$<TARGET_FILE:launcher>
    -DPKCS12=${LAUNCHER_SIGN_PKCS12}
    -DTIMESTAMP_URL=${LAUNCHER_SIGN_TIMESTAMP_URL}
    -DOSSLSIGNCODE=${OSSLSIGNCODE}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/signing
    -P ${CMAKE_SOURCE_DIR}/cmake/SignLauncher.cmake
  VERBATIM)
