# What the tests and the benchmark need beyond CMake and a compiler, looked
# for only when they are built. The unit tests need GoogleTest alone; the
# end-to-end tests (and the benchmark) need libvterm, and the end-to-end
# tests GoogleTest, faketime, the time zone data and its compiler zic too,
# and valgrind for the one that runs the clock under it. ZENDRIVO_E2E says
# what becomes of them: AUTO (the default) builds the tests whose
# dependencies are found and leaves each other group out with one line
# saying so, so that a packager's build without GoogleTest (a nocheck
# build) configures; ON (the dev and asan presets, so `make test` and CI)
# needs them all; OFF leaves the end-to-end tests out. Anything else
# missing stops the configuration with one message that names the Debian
# packages that hold it.
#
# Sets zendrivo_gtest: whether the GoogleTest tests (unit, end-to-end) are
# built; zendrivo_e2e: whether the end-to-end tests are; and
# VALGRIND_PROGRAM, found or not.
set(ZENDRIVO_E2E AUTO CACHE STRING "The end-to-end tests: AUTO, ON or OFF")
set_property(CACHE ZENDRIVO_E2E PROPERTY STRINGS AUTO ON OFF)
if(ZENDRIVO_E2E STREQUAL "AUTO" OR ZENDRIVO_E2E)
  set(zendrivo_e2e_wanted ON)
else()
  set(zendrivo_e2e_wanted OFF)
endif()
option(ZENDRIVO_GTEST_SOURCE
       "Build GoogleTest from its sources (GTEST_SOURCE_DIR) with this compiler and library" OFF)

set(zendrivo_missing "")   # the unit tests' or the benchmark's
set(zendrivo_missing_e2e "")

find_package(Threads REQUIRED)  # part of the C library

set(zendrivo_gtest OFF)
if(BUILD_TESTING)
  if(ZENDRIVO_GTEST_SOURCE)
    include(${CMAKE_CURRENT_LIST_DIR}/GoogleTestSource.cmake)
    set(zendrivo_gtest ON)
  else()
    find_package(GTest QUIET)
    if(GTest_FOUND)
      set(zendrivo_gtest ON)
    elseif(ZENDRIVO_E2E STREQUAL "AUTO" OR NOT ZENDRIVO_E2E)
      message(STATUS "Unit and end-to-end tests left out: they need the Debian package libgtest-dev")
    else()
      list(APPEND zendrivo_missing libgtest-dev)
    endif()
  endif()
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
endif()
set(zendrivo_vterm_missing "")
if(NOT PKG_CONFIG_FOUND)
  list(APPEND zendrivo_vterm_missing pkg-config)
endif()
if(NOT VTERM_FOUND)
  list(APPEND zendrivo_vterm_missing libvterm-dev)
endif()
if(ZENDRIVO_BENCH)
  list(APPEND zendrivo_missing ${zendrivo_vterm_missing})
endif()

if(BUILD_TESTING AND zendrivo_e2e_wanted AND zendrivo_gtest)
  list(APPEND zendrivo_missing_e2e ${zendrivo_vterm_missing})
  # Pins the clock's start time in the program under test.
  find_file(FAKETIME_LIBRARY libfaketime.so.1
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib64/faketime /usr/lib/faketime
          /usr/local/lib/faketime
    NO_DEFAULT_PATH)
  if(NOT FAKETIME_LIBRARY)
    list(APPEND zendrivo_missing_e2e faketime)
  endif()
  # The daylight-saving changes are tested in a real time zone.
  find_file(ZENDRIVO_TIME_ZONE Europe/Berlin PATHS /usr/share/zoneinfo NO_DEFAULT_PATH)
  if(NOT ZENDRIVO_TIME_ZONE)
    list(APPEND zendrivo_missing_e2e tzdata)
  endif()
  # The leap second's zone is compiled for the test, as tzdata's right/
  # zones are not in every release's tzdata.
  find_program(ZIC_PROGRAM zic PATHS /usr/sbin /sbin)
  if(NOT ZIC_PROGRAM)
    list(APPEND zendrivo_missing_e2e libc-bin)
  endif()
  # A sanitized build checks itself, and valgrind cannot run it. Where
  # valgrind is not (it has not been ported to every architecture), AUTO
  # leaves out only the test that needs it.
  if(NOT ZENDRIVO_SANITIZE)
    find_program(VALGRIND_PROGRAM valgrind)
    if(NOT VALGRIND_PROGRAM AND ZENDRIVO_E2E STREQUAL "AUTO")
      message(STATUS "The test under valgrind left out: it needs the Debian package valgrind")
    elseif(NOT VALGRIND_PROGRAM)
      list(APPEND zendrivo_missing_e2e valgrind)
    endif()
  endif()
endif()

set(zendrivo_e2e OFF)
if(BUILD_TESTING AND zendrivo_e2e_wanted AND zendrivo_gtest)
  if(NOT zendrivo_missing_e2e)
    set(zendrivo_e2e ON)
  elseif(NOT ZENDRIVO_E2E STREQUAL "AUTO")
    list(APPEND zendrivo_missing ${zendrivo_missing_e2e})
  else()
    list(REMOVE_DUPLICATES zendrivo_missing_e2e)
    list(JOIN zendrivo_missing_e2e " " zendrivo_packages)
    message(STATUS "End-to-end tests left out: they need these Debian packages: "
                   "${zendrivo_packages}")
  endif()
endif()

if(zendrivo_missing)
  list(REMOVE_DUPLICATES zendrivo_missing)
  list(JOIN zendrivo_missing " " zendrivo_packages)
  if(BUILD_TESTING)
    set(zendrivo_what "The tests need")
    set(zendrivo_instead "configure with -DBUILD_TESTING=OFF to build the program alone")
  else()
    set(zendrivo_what "The benchmark needs")
    set(zendrivo_instead "configure without ZENDRIVO_BENCH")
  endif()
  message(FATAL_ERROR
    "${zendrivo_what} what these Debian packages hold: ${zendrivo_packages}\n"
    "Install them with: sudo apt-get install --no-install-recommends ${zendrivo_packages}\n"
    "(`make test` installs them when run as root), or ${zendrivo_instead}.")
endif()
