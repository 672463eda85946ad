# aarch64 (64-bit Arm, little-endian), under qemu-user with the target's
# libraries:
#   apt-get install g++-aarch64-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZENDRIVO_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
zendrivo_cross_qemu(aarch64)
