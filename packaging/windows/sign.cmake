# Signs one Windows executable with osslsigncode when VELMORA_SIGN_CERT and
# VELMORA_SIGN_KEY name a code-signing certificate and its private key (PEM
# or DER, the key unencrypted); does nothing when neither is set.
#   cmake -DFILE=path/to/program.exe -P sign.cmake
set(_cert "$ENV{VELMORA_SIGN_CERT}")
set(_key "$ENV{VELMORA_SIGN_KEY}")
if(_cert STREQUAL "" AND _key STREQUAL "")
    return()
endif()
if(_cert STREQUAL "" OR _key STREQUAL "")
    message(FATAL_ERROR "signing needs both VELMORA_SIGN_CERT and VELMORA_SIGN_KEY")
endif()
if(NOT EXISTS "${FILE}")
    message(FATAL_ERROR "nothing to sign at ${FILE}")
endif()
find_program(VELMORA_OSSLSIGNCODE osslsigncode)
if(NOT VELMORA_OSSLSIGNCODE)
    message(FATAL_ERROR "osslsigncode is needed to sign (Debian: osslsigncode)")
endif()
# osslsigncode writes a new file; it replaces the unsigned one only when done.
execute_process(
    COMMAND "${VELMORA_OSSLSIGNCODE}" sign -certs "${_cert}" -key "${_key}" -h sha256 -n Velmora
        -in "${FILE}" -out "${FILE}.signed"
    RESULT_VARIABLE _failed OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(_failed)
    file(REMOVE "${FILE}.signed")
    message(FATAL_ERROR "osslsigncode could not sign ${FILE}:\n${_output}")
endif()
file(RENAME "${FILE}.signed" "${FILE}")
message(STATUS "Signed ${FILE}")
