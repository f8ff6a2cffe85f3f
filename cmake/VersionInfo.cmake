# velloquin_add_version_info(TARGET DESCRIPTION): on Windows, gives the executable TARGET a
# version resource with the project's version, the product name "Velloquin" and DESCRIPTION as
# its file description. Elsewhere it does nothing.
function(velloquin_add_version_info target description)
    if(NOT WIN32)
        return()
    endif()
    set(VERSION_INFO_NAME ${target})
    set(VERSION_INFO_FILE_NAME ${target}.exe)
    set(VERSION_INFO_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

# The processor architecture the programs' manifests name (velloquin.manifest.in,
# pkm2tac.manifest.in): Windows refuses to start a program whose manifest names another.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(VELLOQUIN_MANIFEST_ARCHITECTURE x86)
else()
    set(VELLOQUIN_MANIFEST_ARCHITECTURE amd64)
endif()
