# What the cross toolchains for Linux targets share, with Debian's cross
# compilers and their targets' libraries under /usr/<triple>. The caller
# sets CMAKE_SYSTEM_PROCESSOR, ZENDRIVO_CROSS_TRIPLE and, to run what is
# built, CMAKE_CROSSCOMPILING_EMULATOR (zendrivo_cross_qemu sets it to
# qemu-user): CTest starts every target program through it (the unit
# tests, their discovery, the picture test).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZENDRIVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZENDRIVO_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZENDRIVO_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${ZENDRIVO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user for the target ARCH, with the target's libraries, by either
# name Debian gives it: qemu-user-static's qemu-ARCH-static, or
# qemu-user's qemu-ARCH where qemu-user-static is only a name qemu-user
# provides (sid).
macro(zendrivo_cross_qemu arch)
  find_program(ZENDRIVO_QEMU NAMES qemu-${arch}-static qemu-${arch} NO_CACHE)
  if(NOT ZENDRIVO_QEMU)
    message(FATAL_ERROR "Neither qemu-${arch}-static nor qemu-${arch} is installed: "
                        "apt-get install --no-install-recommends qemu-user")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENDRIVO_QEMU} -L /usr/${ZENDRIVO_CROSS_TRIPLE})
endmacro()
