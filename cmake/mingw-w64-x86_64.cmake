# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix-threads variant, because the core and the tests use std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELANCAM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELANCAM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELANCAM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELANCAM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELANCAM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries linked in, so the programs and DLLs run (under Wine too) without
# MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The tests (ctest, and GoogleTest's listing of them while building) run the programs under
# Wine when it is there: quiet, with a prefix of the build's own (never the user's ~/.wine),
# and without the Mono and Gecko installers or menu entries, which a test run needs none of.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(VELANCAM_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(VELANCAM_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
            "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d" ${VELANCAM_WINE})
    endif()
endif()
