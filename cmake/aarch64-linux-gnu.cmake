# Cross-builds the program for 64-bit ARM Linux with Debian's cross compiler
# (the g++-aarch64-linux-gnu package), and runs what the build runs, its tests
# included, under qemu-user (the qemu-user package), which the kernel is not
# told of: every program of the build is started through it by name.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUORVEL_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUORVEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable is static: it runs on any ARM Linux, whatever its C library,
# and under qemu-user without a prefix for the ARM libraries, which qemu would
# put in front of every absolute name the program opens, "/" included.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(QUORVEL_STATIC_PROGRAM ON)
# Debian's name of the processor, for the package.
set(QUORVEL_DEBIAN_ARCHITECTURE arm64)

find_program(QUORVEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_QEMU_AARCH64})
