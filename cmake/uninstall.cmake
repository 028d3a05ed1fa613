# `cmake --build BUILD --target uninstall`: removes every file that the
# installs of the build put in place, as their own record lists them
# (quorvel_installed.txt, see record_installed_files.cmake), but only while it
# is still the file installed; then the folders they made
# (install_folders.txt), deepest first, each only once empty.
# install_manifest.txt is not read: cpack rewrites it with its package's
# paths.
set(record "${CMAKE_CURRENT_BINARY_DIR}/quorvel_installed.txt")
set(folders_note "${CMAKE_CURRENT_BINARY_DIR}/install_folders.txt")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "nothing to uninstall: this build has no record of an install (quorvel_installed.txt)")
endif()
set(hash_length 64)
math(EXPR name_start "${hash_length} + 1")
file(STRINGS "${record}" records)
foreach(line IN LISTS records)
    string(SUBSTRING "${line}" 0 ${hash_length} installed_hash)
    string(SUBSTRING "${line}" ${name_start} -1 installed)
    if(IS_SYMLINK "${installed}" OR IS_DIRECTORY "${installed}")
        message(WARNING "left ${installed}: it is no longer the file this build installed")
    elseif(EXISTS "${installed}")
        file(SHA256 "${installed}" hash)
        if(hash STREQUAL installed_hash)
            message(STATUS "Removing ${installed}")
            file(REMOVE "${installed}")
        else()
            message(WARNING "left ${installed}: it has changed since this build installed it")
        endif()
    endif()
endforeach()
if(EXISTS "${folders_note}")
    file(STRINGS "${folders_note}" made_folders)
    # Longest first: a folder's own folders go before it.
    list(SORT made_folders COMPARE STRING ORDER DESCENDING)
    foreach(folder IN LISTS made_folders)
        file(GLOB left "${folder}/*" "${folder}/.*")
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND NOT left)
            message(STATUS "Removing ${folder}")
            file(REMOVE_RECURSE "${folder}")
        endif()
    endforeach()
endif()
file(REMOVE "${record}" "${folders_note}")
