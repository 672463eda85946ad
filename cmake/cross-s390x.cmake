# s390x (64-bit, big-endian), under qemu-user with the target's libraries:
#   apt-get install g++-s390x-linux-gnu qemu-user-static
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZENDRIVO_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x-static -L /usr/${ZENDRIVO_CROSS_TRIPLE})
