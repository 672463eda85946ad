# i386 (32-bit x86, little-endian), run natively on an x86-64 kernel by
# the target's own dynamic loader, with the target's libraries:
#   apt-get install g++-i686-linux-gnu
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZENDRIVO_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ZENDRIVO_CROSS_TRIPLE}/lib/ld-linux.so.2
    --library-path /usr/${ZENDRIVO_CROSS_TRIPLE}/lib)
