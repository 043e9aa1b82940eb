# The Windows zip, velmora-<version>-win64.zip, and the setup,
# velmora-<version>-win64-setup.exe, both holding the same files: the two
# programs with every DLL and plugin they load, in the layout windeployqt
# makes, and a short README in Chinese. Qt's Chinese catalogue is compiled
# into velmora.exe, so the folder needs no translations of its own.

# The icon Explorer shows for each program and the version details of its
# Properties page, compiled in by the resource compiler (windres in the
# MinGW cross build).
enable_language(RC)
string(REPLACE "." ";" _version_parts "${PROJECT_VERSION}")
set(VELMORA_RC_VERSION_COMMAS "")
foreach(_part IN LISTS _version_parts)
    math(EXPR _part "${_part}") # "02" is 2
    list(APPEND VELMORA_RC_VERSION_COMMAS ${_part})
endforeach()
list(LENGTH VELMORA_RC_VERSION_COMMAS _count)
while(_count LESS 4)
    list(APPEND VELMORA_RC_VERSION_COMMAS 0)
    math(EXPR _count "${_count} + 1")
endwhile()
string(REPLACE ";" "," VELMORA_RC_VERSION_COMMAS "${VELMORA_RC_VERSION_COMMAS}")
# The product's version, "1.02" as the window's caption and --version show
# it, is the text of every version field; the numeric version that Windows
# keeps beside it (Explorer's "文件版本", the setup's too) can only be four
# numbers, 1.2.0.0.
# The copyright both programs, the setup and the uninstaller carry.
set(VELMORA_COPYRIGHT "Copyright © 2026 ${VELMORA_VENDOR}")
set(VELMORA_RC_ICON "${PROJECT_SOURCE_DIR}/resources/icons/velmora.ico")
foreach(_program velmora velmora-cli)
    set(VELMORA_RC_NAME ${_program})
    set(VELMORA_RC_FILE ${_program}.exe)
    if(_program STREQUAL velmora)
        set(VELMORA_RC_DESCRIPTION "Velmora 家庭影院中控配置工具")
    else()
        set(VELMORA_RC_DESCRIPTION "Velmora 家庭影院中控命令行工具")
    endif()
    configure_file(windows/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${_program}.rc @ONLY)
    target_sources(${_program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${_program}.rc)
endforeach()

# Qt's libraries and the plugins the window loads: the platform (windows)
# and the native style.
set(_qt_dlls Qt6::Core Qt6::Gui Qt6::Widgets Qt6::SerialPort)
foreach(_qt IN LISTS _qt_dlls)
    install(FILES $<TARGET_FILE:${_qt}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
endif()

# The MinGW runtime (a Visual Studio build has its own redistributable).
if(MINGW)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
        OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(_runtime_dir "${_libstdcxx}" DIRECTORY)
    foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        find_file(VELMORA_RUNTIME_${_dll} ${_dll}
            HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" ${_runtime_dir} /usr/x86_64-w64-mingw32/lib
            NO_CMAKE_FIND_ROOT_PATH)
        if(NOT VELMORA_RUNTIME_${_dll})
            message(FATAL_ERROR "The MinGW runtime ${_dll} was not found for the Windows zip")
        endif()
        install(FILES ${VELMORA_RUNTIME_${_dll}} DESTINATION .)
    endforeach()
endif()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README-windows.txt DESTINATION . RENAME README.txt)

# The DLLs come with their debugging information and symbol tables
# (libstdc++ alone is 23 MB): the zip and the setup carry only what runs,
# the exports that the programs link against.
if(CMAKE_STRIP)
    install(CODE "
        file(GLOB_RECURSE _dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
        foreach(_dll IN LISTS _dlls)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_dll}\" RESULT_VARIABLE _failed)
            if(_failed)
                message(FATAL_ERROR \"could not strip \${_dll}\")
            endif()
        endforeach()")
endif()

# Signing: with VELMORA_SIGN_CERT and VELMORA_SIGN_KEY naming a code-signing
# certificate and its key (PEM) when CPack runs, both programs are signed as
# they are packed, and so are the setup and its uninstaller; without them
# nothing is signed.
set(VELMORA_SIGN_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/windows/sign.cmake)
install(CODE "
    foreach(_program velmora.exe velmora-cli.exe)
        execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DFILE=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_program}\"
            -P \"${VELMORA_SIGN_SCRIPT}\" RESULT_VARIABLE _failed)
        if(_failed)
            message(FATAL_ERROR \"signing \${_program} failed\")
        endif()
    endforeach()")

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "${VELMORA_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "velmora-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

# The setup (NSIS, `cpack -G NSIS`; Debian's nsis makes it on Linux): our own
# script, as CPack's asks for administrator rights and installs for all
# users, where the program's folder would not be writable.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
# zlib: the setup is as large as the zip (14 MB); lzma would make it 10 MB
# at three to six times the packing time, which the test command cannot spare.
set(CPACK_NSIS_COMPRESSOR "zlib")
set(CPACK_VELMORA_ICON "${VELMORA_RC_ICON}")
set(CPACK_VELMORA_COPYRIGHT "${VELMORA_COPYRIGHT}")

# The setup's side picture, on its welcome and finish pages and the
# uninstaller's: drawn at build time by the artwork tool, from the icon's
# artwork. A cross build runs the build machine's tool, named by
# VELMORA_HOST_ARTWORK (the Windows kit's Qt has no Svg, so the tool is not
# built for Windows there). Without either the setup shows NSIS's own picture.
set(VELMORA_HOST_ARTWORK "" CACHE FILEPATH "velmora-make-artwork built for the build machine (Windows cross builds)")
set(CPACK_VELMORA_SIDE_PICTURE "")
if(TARGET velmora-make-artwork OR VELMORA_HOST_ARTWORK)
    set(CPACK_VELMORA_SIDE_PICTURE ${CMAKE_CURRENT_BINARY_DIR}/setup-side.bmp)
    if(TARGET velmora-make-artwork)
        set(_artwork $<TARGET_FILE:velmora-make-artwork>)
        set(_artwork_depends velmora-make-artwork)
    else()
        set(_artwork ${VELMORA_HOST_ARTWORK})
        set(_artwork_depends ${VELMORA_HOST_ARTWORK})
    endif()
    add_custom_command(OUTPUT ${CPACK_VELMORA_SIDE_PICTURE}
        COMMAND ${_artwork} --setup-picture ${CPACK_VELMORA_SIDE_PICTURE}
        DEPENDS ${_artwork_depends}
        COMMENT "Drawing the setup's side picture" VERBATIM)
    add_custom_target(velmora-setup-picture ALL DEPENDS ${CPACK_VELMORA_SIDE_PICTURE})
else()
    message(WARNING "No velmora-make-artwork: the setup shows NSIS's own side picture")
endif()

# The uninstaller is written by the setup and carries the setup's version
# details: its description is put right as makensis writes it, before it is
# signed (the two descriptions are of the same length, as the patch needs).
set(CPACK_VELMORA_SETUP_DESCRIPTION "Velmora 家庭影院中控配置工具 安装程序")
set(CPACK_VELMORA_UNINSTALLER_DESCRIPTION "Velmora 家庭影院中控配置工具 卸载程序")
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
    # The two texts reach the script in a file: makensis hands a command's
    # text to the shell in the build machine's encoding.
    set(_descriptions ${CMAKE_CURRENT_BINARY_DIR}/uninstaller-description.txt)
    file(WRITE ${_descriptions} "${CPACK_VELMORA_SETUP_DESCRIPTION}\n${CPACK_VELMORA_UNINSTALLER_DESCRIPTION}\n")
    set(CPACK_VELMORA_UNINSTALLER_CODE "!uninstfinalize '\"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_SOURCE_DIR}/windows/describe-uninstaller.py\" \"%1\" \"${_descriptions}\"' = 0")
else()
    set(CPACK_VELMORA_UNINSTALLER_CODE "; no Python: the uninstaller keeps the setup's description")
    message(WARNING "No Python: the uninstaller will describe itself as the setup")
endif()
set(CPACK_VELMORA_VERSION_DOTS "${VELMORA_RC_VERSION_COMMAS}")
string(REPLACE "," "." CPACK_VELMORA_VERSION_DOTS "${CPACK_VELMORA_VERSION_DOTS}")
# makensis puts the path of the file it wrote for %1.
set(CPACK_VELMORA_SIGN_COMMAND "\"${CMAKE_COMMAND}\" \"-DFILE=%1\" -P \"${VELMORA_SIGN_SCRIPT}\"")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/cpack-options.cmake)
# Values reach CPack as written here, quotes in the sign command included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
