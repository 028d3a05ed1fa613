# Each folder of the program is a layer, and its headers are reached as
# "folder/file.h".  A layer's target gives its sources and its users a root of
# its own, under the build tree, that holds one link: the folder's name, to the
# folder.  So a layer's sources see their own folder and the layers it links,
# and an include of a higher folder is not found; the source tree's root, where
# every folder lies side by side, is never on the path.
function(quorvel_layer_root target)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
