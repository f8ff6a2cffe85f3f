# Cross-builds for 32-bit Windows with Debian's mingw-w64 (the POSIX-threads flavour, whose
# libstdc++ has std::thread and friends) and runs what it builds under 32-bit Wine, in a Wine
# prefix of its own made as a 32-bit Windows (WINEARCH=win32): the programs a player of any
# Windows from XP on can start.
#   cmake -S . -B build-windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthread linked in, so the programs run without DLLs beside them.
# --large-address-aware: a 32-bit program on 64-bit Windows gets 4 GiB of address space.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--large-address-aware")

# Tests and test discovery run the programs through 32-bit Wine, with a Wine prefix of the
# build's own (never ~/.wine) and Wine's diagnostics off. scripts/run-windows-tests reads the
# loader from the cache.
set(VELLOQUIN_WINE /usr/lib/wine/wine CACHE INTERNAL "The Wine loader that runs this build")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEARCH=win32 WINEDEBUG=-all
    ${VELLOQUIN_WINE})
