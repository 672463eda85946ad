# What the cross toolchains for Linux targets share, with Debian's cross
# compilers and their targets' libraries under /usr/<triple>. The caller
# sets CMAKE_SYSTEM_PROCESSOR, ZENDRIVO_CROSS_TRIPLE and, to run what is
# built, CMAKE_CROSSCOMPILING_EMULATOR: CTest starts every target program
# through it (the unit tests, their discovery, the picture test).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZENDRIVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZENDRIVO_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZENDRIVO_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${ZENDRIVO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
