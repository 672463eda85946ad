# s390x (64-bit, big-endian), under qemu-user with the target's libraries:
#   apt-get install g++-s390x-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZENDRIVO_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
zendrivo_cross_qemu(s390x)
