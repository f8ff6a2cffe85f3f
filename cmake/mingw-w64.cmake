# What both Windows cross-builds share, included by cmake/mingw-w64-x86_64.cmake and
# cmake/mingw-w64-i686.cmake after they set:
#   VELLOQUIN_MINGW_TRIPLET   the compilers' prefix (x86_64-w64-mingw32, i686-w64-mingw32)
#   CMAKE_SYSTEM_PROCESSOR    as CMake names the processor
#   VELLOQUIN_WINE            the Wine loader that runs the build's programs
#   VELLOQUIN_WINE_ENV        what else Wine is run with (a 32-bit prefix's WINEARCH)
#   VELLOQUIN_LINKER_FLAGS    linker options beyond the static runtime
# The compilers are Debian's mingw-w64 in the POSIX-threads flavour, whose libstdc++ has
# std::thread and friends.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VELLOQUIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLOQUIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLOQUIN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELLOQUIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthread linked in, so the programs run without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static ${VELLOQUIN_LINKER_FLAGS}")

# Tests and test discovery run the programs through Wine, with a Wine prefix of the build's
# own (never ~/.wine) and Wine's diagnostics off. scripts/run-windows-tests reads the loader
# from the cache.
set(VELLOQUIN_WINE ${VELLOQUIN_WINE} CACHE INTERNAL "The Wine loader that runs this build")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${VELLOQUIN_WINE_ENV} WINEDEBUG=-all
    ${VELLOQUIN_WINE})
