# What `cmake --install` puts where, and the packages `cpack` makes of it.
if(WIN32)
    include(cmake/windows_packaging.cmake)
    return()
endif()

include(GNUInstallDirs)

# First of all the install does: the folders it is about to make are noted,
# and `cmake --build BUILD --target uninstall` removes its files (recorded at
# its end, below) and those folders again.
install(CODE "set(QUORVEL_INSTALL_FOLDERS \"${CMAKE_INSTALL_BINDIR};${CMAKE_INSTALL_MANDIR}/man1;${CMAKE_INSTALL_DOCDIR}\")
set(QUORVEL_FOLDERS_NOTE \"${PROJECT_BINARY_DIR}/install_folders.txt\")
include(\"${PROJECT_SOURCE_DIR}/cmake/note_new_folders.cmake\")")
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Removing what cmake --install put in place")

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page and the changelog are installed compressed, as Debian's
# policy asks; -n keeps the time stamp out, so the same sources give the same
# bytes.
find_program(GZIP gzip REQUIRED)
set(compressed_docs)
foreach(document quorvel.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${document}.gz
        COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/${document} > ${PROJECT_BINARY_DIR}/${document}.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/doc/${document}
        VERBATIM)
    list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/${document}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${PROJECT_BINARY_DIR}/quorvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <quorvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert UUTool text to standard uuencode")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel turns the text files written by UUTool, a Macintosh uuencoder, into
standard uuencode text that any uudecode accepts. It lowers the letters that
UUTool writes in place of the uuencode characters ! to : in the data lines,
reads CR, LF and CR LF line ends alike, drops blank lines and writes every line
with a CR LF line end. It never overwrites its input.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUORVEL_DEBIAN_ARCHITECTURE)
    # A cross build's, where dpkg would name this machine's.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVEL_DEBIAN_ARCHITECTURE})
endif()
if(QUORVEL_STATIC_PROGRAM)
    # Nothing to depend on; the program is static on purpose (see the
    # toolchain), which lintian is told.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    # Only for the .deb: an install and the tarball hold what any system can use.
    install(FILES cmake/lintian-overrides-static RENAME quorvel DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        COMPONENT lintian EXCLUDE_FROM_ALL)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/deb_takes_lintian_note.cmake)
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS sharutils)

# Last of all the install does: the files it put in place are recorded, with
# their hashes, for the uninstall.
install(CODE "set(QUORVEL_INSTALL_RECORD \"${PROJECT_BINARY_DIR}/quorvel_installed.txt\")
include(\"${PROJECT_SOURCE_DIR}/cmake/record_installed_files.cmake\")")

include(CPack)
