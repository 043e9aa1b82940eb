# Read by CPack for each package it makes, with CPACK_GENERATOR naming it.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "velmora-${CPACK_PACKAGE_VERSION}-win64-setup")
    # The zip's one top folder; the setup installs into a folder of its own.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # The setup and its uninstaller are signed as makensis writes them, with
    # the programs' certificate (see sign.cmake); unsigned without one.
    if(NOT "$ENV{VELMORA_SIGN_CERT}$ENV{VELMORA_SIGN_KEY}" STREQUAL "")
        set(_sign "${CPACK_VELMORA_SIGN_COMMAND}")
        set(CPACK_VELMORA_SIGN_CODE "!finalize '${_sign}' = 0\n!uninstfinalize '${_sign}' = 0")
    else()
        set(CPACK_VELMORA_SIGN_CODE "; not signed: no VELMORA_SIGN_CERT and VELMORA_SIGN_KEY")
    endif()
endif()
