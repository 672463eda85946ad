# GoogleTest built from its sources with this build's compiler and C++
# library (a copy built for another, such as Debian's libgtest-dev for
# libstdc++, does not link with libc++ or a cross compiler): Debian's
# sources in /usr/src/googletest (package googletest), or GTEST_SOURCE_DIR.
# Names GTest::gtest and GTest::gtest_main, as find_package(GTest) does.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${GTEST_SOURCE_DIR}: "
                      "install the Debian package googletest or set GTEST_SOURCE_DIR")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
