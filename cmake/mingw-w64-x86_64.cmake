# Cross-builds for 64-bit Windows and runs what it builds under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(VELLOQUIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELLOQUIN_WINE /usr/lib/wine/wine64)
set(VELLOQUIN_WINE_ENV)
set(VELLOQUIN_LINKER_FLAGS)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
