# Cross-builds for 32-bit Windows and runs what it builds under 32-bit Wine, in a Wine prefix of
# its own made as a 32-bit Windows (WINEARCH=win32): the programs a player of any Windows from
# XP on can start.
#   cmake -S . -B build-windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(VELLOQUIN_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VELLOQUIN_WINE /usr/lib/wine/wine)
set(VELLOQUIN_WINE_ENV WINEARCH=win32)
# --large-address-aware: a 32-bit program on 64-bit Windows gets 4 GiB of address space.
set(VELLOQUIN_LINKER_FLAGS -Wl,--large-address-aware)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
