# The Windows console build: the same pure core and clock, the platform of
# console/windows/, and the unit tests of everything but the POSIX platform.
# Cross-compiled with cmake/mingw-w64-x86_64.cmake (the windows preset), the
# tests run under wine.

add_library(zendrivo_windows STATIC
  console/windows/keyboard.cc
  console/windows/console_window.cc
  console/windows/control_events.cc
  console/windows/platform.cc
  console/windows/system_time.cc
)
target_link_libraries(zendrivo_windows PUBLIC zendrivo_windows_translations)
# Windows 8 and later: GetSystemTimePreciseAsFileTime.
target_compile_definitions(zendrivo_windows PUBLIC _WIN32_WINNT=0x0602 WIN32_LEAN_AND_MEAN
                                                   NOMINMAX UNICODE _UNICODE)

add_executable(zendrivo clock/main.cc)
target_link_libraries(zendrivo PRIVATE zendrivo_clock zendrivo_windows)
set_target_properties(zendrivo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(MINGW)
  # One file that runs anywhere: no DLL beyond the system's.
  target_link_options(zendrivo PRIVATE -static)
endif()

if(NOT BUILD_TESTING)
  return()
endif()

# GoogleTest built from source for this compiler, where no copy for it is
# installed.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  include(${CMAKE_CURRENT_LIST_DIR}/GoogleTestSource.cmake)
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/unit_tests.cmake)
# The display itself, in a console of its own where there is one.
add_executable(unit_tests ${ZENDRIVO_UNIT_TESTS}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/console_window_test.cc)
add_subdirectory(tests/support)
target_link_libraries(unit_tests PRIVATE ${ZENDRIVO_UNIT_TEST_LIBRARIES} zendrivo_windows)
target_compile_definitions(unit_tests PRIVATE ZENDRIVO_VERSION="${PROJECT_VERSION}")
if(MINGW)
  target_link_options(unit_tests PRIVATE -static)
  # The C library's names for the two POSIX calls the test clock uses.
  target_compile_definitions(unit_tests PRIVATE _POSIX_THREAD_SAFE_FUNCTIONS=200112L
                                                timegm=_mkgmtime)
  # GCC 12 warns falsely of overlapping copies in std::string assignments
  # when optimising fully.
  target_compile_options(unit_tests PRIVATE -Wno-restrict)
  target_compile_options(zendrivo_terminal_model PRIVATE -Wno-restrict)
endif()

# Under wine when cross-compiled: in a prefix of this build's own, made
# once before the tests by the wine_prefix fixture; after them the prefix's
# server and services, which would linger, are stopped.
if(CMAKE_CROSSCOMPILING)
  find_program(WINE_PROGRAM NAMES wine wine64 PATHS /usr/lib/wine REQUIRED)
  find_program(WINESERVER_PROGRAM NAMES wineserver wineserver64 PATHS /usr/lib/wine REQUIRED)
  set(ZENDRIVO_WINE_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all"
                                "DISPLAY=" "WAYLAND_DISPLAY=")
  add_test(NAME wine_prefix COMMAND ${WINE_PROGRAM} wineboot --init)
  add_test(NAME wine_stop COMMAND sh -c "\"$1\" -k || true" sh ${WINESERVER_PROGRAM})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
  set_tests_properties(wine_prefix wine_stop PROPERTIES
    ENVIRONMENT "${ZENDRIVO_WINE_ENVIRONMENT}" LABELS windows)
  add_test(NAME unit_tests COMMAND ${WINE_PROGRAM} $<TARGET_FILE:unit_tests>)
  set_tests_properties(unit_tests PROPERTIES ENVIRONMENT "${ZENDRIVO_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine LABELS windows TIMEOUT 300)
else()
  add_test(NAME unit_tests COMMAND unit_tests)
  set_tests_properties(unit_tests PROPERTIES LABELS windows)
endif()
