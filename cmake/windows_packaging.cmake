# The Windows program as `cpack -G ZIP` gives it: quorvel-VERSION-win64.zip with
# quorvel.exe, the guide for Windows users (quorvel.txt) and the licence, with
# CR LF line ends, all in one folder.  The README is the developers' text for
# Linux (building, the Debian package, the benchmark) and stays out.

set(QUORVEL_TEXTS ${PROJECT_BINARY_DIR}/texts)
set(QUORVEL_TEXT_FILES ${QUORVEL_TEXTS}/LICENSE.txt ${QUORVEL_TEXTS}/quorvel.txt)
add_custom_command(
    OUTPUT ${QUORVEL_TEXT_FILES}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DTEXTS=${QUORVEL_TEXTS}
        -P ${PROJECT_SOURCE_DIR}/cmake/windows_texts.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/doc/quorvel-windows.txt
        ${PROJECT_SOURCE_DIR}/cmake/windows_texts.cmake
    COMMENT "Writing the licence and the Windows guide as Windows text")
add_custom_target(windows_texts ALL DEPENDS ${QUORVEL_TEXT_FILES})

install(TARGETS quorvel RUNTIME DESTINATION .)
install(FILES ${QUORVEL_TEXT_FILES} DESTINATION .)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert UUTool text to standard uuencode")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64)

include(CPack)
