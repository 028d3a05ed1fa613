# Read by cpack for each package it makes.  The note to lintian is a component
# of its own that an install leaves out; the .deb alone takes it, beside the
# files that have no component of their own.
if(CPACK_GENERATOR STREQUAL "DEB")
    string(REPLACE ";ALL;" ";Unspecified;" unspecified "${CPACK_INSTALL_CMAKE_PROJECTS}")
    string(REPLACE ";ALL;" ";lintian;" lintian "${CPACK_INSTALL_CMAKE_PROJECTS}")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${unspecified};${lintian}")
endif()
