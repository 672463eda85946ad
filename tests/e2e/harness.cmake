# A program on a pseudo-terminal, seen through libvterm: for the
# end-to-end tests and for the benchmark.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

add_library(zendrivo_e2e_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/terminal_session.cc)
target_include_directories(zendrivo_e2e_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zendrivo_e2e_harness PUBLIC PkgConfig::VTERM Threads::Threads util)
