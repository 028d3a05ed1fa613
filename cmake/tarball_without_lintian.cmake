# Read by cpack for each package it makes: the tarball takes the files that
# have no component of their own (all but the note to lintian).
if(CPACK_GENERATOR STREQUAL "TGZ")
    string(REPLACE ";ALL;" ";Unspecified;" CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_INSTALL_CMAKE_PROJECTS}")
endif()
