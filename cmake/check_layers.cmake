# Checks the include rule between the layers of the source tree:
#
# - nothing in console/ includes a header of clock/: the clock uses the
#   console, never the reverse;
# - a file directly in console/ (the pure core), or one of PURE_FILES,
#   includes only C++ standard library headers and headers of the pure core
#   (and of PURE_FILES): no platform header, neither the system's
#   (<unistd.h>, <sys/...>, <windows.h>, ...) nor one of console/posix/ or
#   console/windows/;
# - console/posix/ and console/windows/ never include each other.
#
# cmake -DSOURCE_DIR=<tree> [-DPURE_FILES=a.cc,a.h,...] [-DSTAMP=<file>]
#       -P check_layers.cmake
# PURE_FILES are relative to SOURCE_DIR. Every violation is reported, then
# the script fails; on success it touches STAMP, if given.

cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE_DIR}/console")
  message(FATAL_ERROR "check_layers: no console/ in SOURCE_DIR '${SOURCE_DIR}'")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE OUTPUT_VARIABLE root)
string(REPLACE "," ";" pure_files "${PURE_FILES}")

# The C++ standard library, less <csignal>: what signals do is the
# platform's business.
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv
  cfloat charconv chrono cinttypes climits clocale cmath codecvt compare
  complex concepts condition_variable coroutine csetjmp cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map memory memory_resource mutex new numbers numeric optional
  ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token
  streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector version)

file(GLOB_RECURSE sources RELATIVE "${root}"
  "${root}/console/*.h" "${root}/console/*.hh" "${root}/console/*.hpp"
  "${root}/console/*.c" "${root}/console/*.cc" "${root}/console/*.cpp")
foreach(file IN LISTS pure_files)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "check_layers: PURE_FILES names '${file}', which does not exist")
  endif()
endforeach()
list(APPEND sources ${pure_files})
list(REMOVE_DUPLICATES sources)
list(SORT sources)

set(violations "")
foreach(file IN LISTS sources)
  cmake_path(GET file PARENT_PATH folder)
  # The core proper may use no platform's header at all; a pure unit of a
  # platform may use the other pure units beside it.
  set(pure OFF)
  set(allowed_platform_headers "")
  if(folder STREQUAL "console")
    set(pure ON)
  elseif(file IN_LIST pure_files)
    set(pure ON)
    set(allowed_platform_headers ${pure_files})
  endif()

  # One list element a line, empty lines kept: the characters that would
  # join or split elements (;, [ and ]) never matter to an include.
  file(READ "${root}/${file}" text)
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "<")
      set(quoted OFF)
      set(spelled "<${name}>")
    else()
      set(quoted ON)
      set(spelled "\"${name}\"")
    endif()

    # Where the compiler would find it: beside the file, then from the
    # tree's root (the one include directory every target has).
    set(header "")
    foreach(base "${root}/${folder}" "${root}")
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE candidate)
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        set(header "${candidate}")
        break()
      endif()
    endforeach()
    if(header STREQUAL "" AND quoted)
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${root}" NORMALIZE OUTPUT_VARIABLE header)
    endif()
    set(project_header "")
    if(NOT header STREQUAL "")
      cmake_path(IS_PREFIX root "${header}" NORMALIZE inside)
      if(inside)
        file(RELATIVE_PATH project_header "${root}" "${header}")
      endif()
    endif()

    set(where "${file}:${number}: includes ${spelled}")
    if(project_header MATCHES "^clock/")
      list(APPEND violations "${where}: console/ never uses clock/")
    elseif(pure AND project_header STREQUAL "" AND NOT name IN_LIST standard_headers)
      list(APPEND violations
           "${where}: a platform header in the pure core (only C++ standard headers)")
    elseif(pure AND project_header MATCHES "^console/.+/" AND NOT project_header IN_LIST allowed_platform_headers)
      list(APPEND violations "${where}: a platform's header in the pure core")
    elseif(file MATCHES "^console/posix/" AND project_header MATCHES "^console/windows/")
      list(APPEND violations "${where}: the POSIX platform never uses the Windows one")
    elseif(file MATCHES "^console/windows/" AND project_header MATCHES "^console/posix/")
      list(APPEND violations "${where}: the Windows platform never uses the POSIX one")
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " report)
  message(FATAL_ERROR "The layer rule is broken (${count}; see docs/architecture.md):\n  ${report}\n")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
