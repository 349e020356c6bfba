# Cross build for 64-bit Windows with the distribution's mingw-w64 compiler (posix thread
# model). The test programs run under wine, which CTest starts through the emulator, with
# a wine prefix of the build tree's own, without wine's diagnostics on standard error, and
# without the .NET and HTML runtimes, which a new prefix would otherwise offer to fetch.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BRIVEL_WINE wine REQUIRED)
find_program(BRIVEL_WINESERVER wineserver REQUIRED)
set(BRIVEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix of the tests")
set(BRIVEL_WINE_ENVIRONMENT WINEPREFIX=${BRIVEL_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${BRIVEL_WINE_ENVIRONMENT} ${BRIVEL_WINE})
