# Run by `cmake --install` after the last file is put in place: records each
# file the install made, with its SHA-256 as installed, in a file of the
# build's own (QUORVEL_INSTALL_RECORD), from which uninstall.cmake removes
# them again.  Not install_manifest.txt: cpack installs into a folder of its
# own and rewrites that file with the package's paths, which an uninstall
# would then remove from the system.
# The install script runs without the project's policies; IN_LIST needs this.
cmake_policy(SET CMP0057 NEW)
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(prefix MATCHES "/_CPack_Packages/")
    return()
endif()
# SHA-256 in hexadecimal, then a blank, then the full name.
set(hash_length 64)
math(EXPR name_start "${hash_length} + 1")
# An install over an earlier one keeps the earlier files it did not put in
# place again: they are still there because of it.
set(records)
if(EXISTS "${QUORVEL_INSTALL_RECORD}")
    file(STRINGS "${QUORVEL_INSTALL_RECORD}" earlier)
    foreach(line IN LISTS earlier)
        string(SUBSTRING "${line}" ${name_start} -1 name)
        if(NOT name IN_LIST CMAKE_INSTALL_MANIFEST_FILES)
            list(APPEND records "${line}")
        endif()
    endforeach()
endif()
foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(NOT IS_SYMLINK "${installed}" AND NOT IS_DIRECTORY "${installed}" AND EXISTS "${installed}")
        file(SHA256 "${installed}" hash)
        list(APPEND records "${hash} ${installed}")
    endif()
endforeach()
list(JOIN records "\n" lines)
file(WRITE "${QUORVEL_INSTALL_RECORD}" "${lines}\n")
