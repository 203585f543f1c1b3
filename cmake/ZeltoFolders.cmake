# Folder dependencies, enforced by the build. Sources include "folder/file.h" from the repository
# root, yet no target has the root on its include path: each target gets a staging directory of
# its own, build/inc/<target>/, that holds only its folder (a link to the source folder), and a
# library exports it. A target thus sees its own folder and those of the libraries it links, and
# a header of any other folder is not found: compute/ cannot include a window header.
set(ZELTO_STAGING_DIR ${PROJECT_BINARY_DIR}/inc)

# target sees folder (from the repository root: "compute", "examples/platform_demo"), and so does
# whatever links target when it is a library.
function(zelto_folder target folder)
    set(stage ${ZELTO_STAGING_DIR}/${target})
    get_filename_component(parent ${stage}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${stage}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${stage}/${folder} SYMBOLIC)
    endif()
    zelto_export_stage(${target} ${stage})
endfunction()

# The same for the headers directly in folder, not its subfolders (platform/ without the Qt layer
# in platform/gui/): all of them but those named after EXCLUDE, or only those named after ONLY.
function(zelto_headers target folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;ONLY" ${ARGN})
    if(ARG_ONLY)
        set(headers ${ARG_ONLY})
    else()
        file(GLOB headers CONFIGURE_DEPENDS LIST_DIRECTORIES false
             RELATIVE ${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
        if(ARG_EXCLUDE)
            list(REMOVE_ITEM headers ${ARG_EXCLUDE})
        endif()
    endif()
    set(stage ${ZELTO_STAGING_DIR}/${target})
    # Links of headers gone from the folder go with them.
    file(REMOVE_RECURSE ${stage}/${folder})
    file(MAKE_DIRECTORY ${stage}/${folder})
    foreach(h ${headers})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${h} ${stage}/${folder}/${h} SYMBOLIC)
    endforeach()
    zelto_export_stage(${target} ${stage})
endfunction()

function(zelto_export_stage target stage)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
        target_include_directories(${target} PRIVATE ${stage})
    else()
        target_include_directories(${target} PUBLIC ${stage})
    endif()
endfunction()
