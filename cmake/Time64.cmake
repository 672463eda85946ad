# A 32-bit glibc keeps time_t at 32 bits unless asked, and its clock then
# fails from 2038-01-19 03:14:08 UTC on: there every file of the build,
# the tests' and GoogleTest's too, is compiled with the 64-bit time_t, and
# with the 64-bit file offsets that glibc requires beside it. Where time_t
# is 64 bits already (64-bit targets, musl, a packager's flags), nothing
# is added.
include(CheckCXXSourceCompiles)

set(zendrivo_time_probe [=[
  #include <ctime>
  static_assert(sizeof(std::time_t) >= 8, "32-bit time_t");
  int main() { return 0; }
]=])
check_cxx_source_compiles("${zendrivo_time_probe}" ZENDRIVO_HAS_64_BIT_TIME)
if(NOT ZENDRIVO_HAS_64_BIT_TIME)
  set(CMAKE_REQUIRED_DEFINITIONS -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
  check_cxx_source_compiles("${zendrivo_time_probe}" ZENDRIVO_HAS_TIME_BITS_64)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(ZENDRIVO_HAS_TIME_BITS_64)
    add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)
  else()
    message(WARNING "time_t has 32 bits on this target: the clock cannot be read after "
                    "2038-01-19 03:14:07 UTC, and the program then ends with a message")
  endif()
endif()
