# A program on a pseudo-terminal, seen through libvterm: for the
# end-to-end tests and for the benchmark. libvterm is found by
# cmake/TestDependencies.cmake.

add_library(zendrivo_e2e_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/terminal_session.cc)
target_include_directories(zendrivo_e2e_harness PUBLIC
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../support)
target_link_libraries(zendrivo_e2e_harness PUBLIC PkgConfig::VTERM Threads::Threads util)
# GCC 12 warns falsely of overlapping copies in std::string assignments
# when optimising fully, as the benchmark's build does.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zendrivo_e2e_harness PRIVATE -Wno-restrict)
endif()
