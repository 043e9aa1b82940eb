# The Windows zip, velmora-<version>-win64.zip: one folder holding the two
# programs with every DLL and plugin they load, in the layout windeployqt
# makes, and a short README in Chinese. Qt's Chinese catalogue is compiled
# into velmora.exe, so the folder needs no translations of its own.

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

# The DLLs come with their debugging information (libstdc++ alone is 23 MB):
# the zip carries only what runs.
if(CMAKE_STRIP)
    install(CODE "
        file(GLOB_RECURSE _dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
        foreach(_dll IN LISTS _dlls)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${_dll}\" RESULT_VARIABLE _failed)
            if(_failed)
                message(FATAL_ERROR \"could not strip \${_dll}\")
            endif()
        endforeach()")
endif()

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "velmora-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
