# Run by `cmake --install` before anything is copied: notes each folder that
# the install is about to make, so that uninstall.cmake removes those again and
# never a folder that was there before.  QUORVEL_INSTALL_FOLDERS: the folders
# the install copies into, relative to the prefix; QUORVEL_FOLDERS_NOTE: the
# file the notes go to.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
# cpack installs into a folder of its own to make its packages: nothing to note.
if(prefix MATCHES "/_CPack_Packages/")
    return()
endif()
# An install over an earlier one keeps the earlier notes: those folders are
# there now because of it.
set(new_folders)
if(EXISTS "${QUORVEL_FOLDERS_NOTE}")
    file(STRINGS "${QUORVEL_FOLDERS_NOTE}" new_folders)
endif()
foreach(relative IN LISTS QUORVEL_INSTALL_FOLDERS)
    set(folder "${prefix}/${relative}")
    while(NOT folder STREQUAL prefix AND NOT EXISTS "${folder}")
        list(APPEND new_folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES new_folders)
list(JOIN new_folders "\n" lines)
file(WRITE "${QUORVEL_FOLDERS_NOTE}" "${lines}")
