# GoogleTest from the sources that Debian's googletest package installs, built
# with the tests' own compiler, for a cross build: the system's GoogleTest is
# built for this machine's processor and system.  Its headers count as the
# system's, and its code keeps its own warning flags.
set(QUORVEL_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${QUORVEL_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${QUORVEL_GOOGLETEST_SOURCE}: install Debian's googletest")
endif()
block()
    set(CMAKE_CXX_FLAGS "")
    set(GOOGLETEST_VERSION 1.12.1)
    set(INSTALL_GTEST OFF)
    # On Windows GoogleTest guards itself with Windows' own locks, not with
    # MinGW's POSIX threads.
    if(WIN32)
        set(gtest_disable_pthreads ON)
    endif()
    add_subdirectory(${QUORVEL_GOOGLETEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endblock()
