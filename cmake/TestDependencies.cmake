# What the tests and the benchmark need beyond CMake and a compiler, looked
# for only when they are built. Whatever is missing stops the configuration
# with one message that names the Debian packages to install.
set(zendrivo_missing "")

find_package(Threads REQUIRED)  # part of the C library
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
else()
  list(APPEND zendrivo_missing pkg-config)
endif()
if(NOT VTERM_FOUND)
  list(APPEND zendrivo_missing libvterm-dev)
endif()

if(BUILD_TESTING)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND zendrivo_missing libgtest-dev)
  endif()
  # Pins the clock's start time in the program under test.
  find_file(FAKETIME_LIBRARY libfaketime.so.1
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib/faketime
    NO_DEFAULT_PATH)
  if(NOT FAKETIME_LIBRARY)
    list(APPEND zendrivo_missing faketime)
  endif()
  # The daylight-saving changes are tested in a real time zone.
  find_file(ZENDRIVO_TIME_ZONE Europe/Berlin PATHS /usr/share/zoneinfo NO_DEFAULT_PATH)
  if(NOT ZENDRIVO_TIME_ZONE)
    list(APPEND zendrivo_missing tzdata)
  endif()
  # A sanitized build checks itself, and valgrind cannot run it.
  if(NOT ZENDRIVO_SANITIZE)
    find_program(VALGRIND_PROGRAM valgrind)
    if(NOT VALGRIND_PROGRAM)
      list(APPEND zendrivo_missing valgrind)
    endif()
  endif()
endif()

if(zendrivo_missing)
  list(JOIN zendrivo_missing " " zendrivo_packages)
  if(BUILD_TESTING)
    set(zendrivo_what "The tests need")
    set(zendrivo_instead "configure with -DBUILD_TESTING=OFF to build the program alone")
  else()
    set(zendrivo_what "The benchmark needs")
    set(zendrivo_instead "configure without ZENDRIVO_BENCH")
  endif()
  message(FATAL_ERROR
    "${zendrivo_what} these Debian packages: ${zendrivo_packages}\n"
    "Install them with: sudo apt-get install ${zendrivo_packages}\n"
    "(`make test` installs them when run as root), or ${zendrivo_instead}.")
endif()
