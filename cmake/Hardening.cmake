# The hardening a distribution expects of a program it ships, on in every
# build: stack protector, _FORTIFY_SOURCE in optimised configurations,
# stack-clash and (on x86) control-flow protection, full RELRO with
# immediate binding, PIE. Each flag is used only where this compiler and
# linker accept it, and a family the packager already chose in CXXFLAGS or
# LDFLAGS (either way: -fno-stack-protector counts too) is left to them, as
# flags added here would come after theirs and override them.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(zendrivo_given_compile "${CMAKE_CXX_FLAGS}")
set(zendrivo_given_link "${CMAKE_EXE_LINKER_FLAGS}")

# Adds `flag` to every compilation unless `given` matches the packager's
# flags, where the compiler accepts it; `variable` caches the check.
function(zendrivo_harden_compile variable given flag)
  if(zendrivo_given_compile MATCHES "${given}")
    return()
  endif()
  check_cxx_compiler_flag("${flag}" ${variable})
  if(${variable})
    add_compile_options("${flag}")
  endif()
endfunction()

function(zendrivo_harden_link variable given flag)
  if(zendrivo_given_link MATCHES "${given}")
    return()
  endif()
  check_linker_flag(CXX "${flag}" ${variable})
  if(${variable})
    add_link_options("${flag}")
  endif()
endfunction()

zendrivo_harden_compile(ZENDRIVO_HAS_STACK_PROTECTOR "-f(no-)?stack-protector"
                        -fstack-protector-strong)
zendrivo_harden_compile(ZENDRIVO_HAS_STACK_CLASH "-f(no-)?stack-clash-protection"
                        -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  zendrivo_harden_compile(ZENDRIVO_HAS_CF_PROTECTION "-fcf-protection" -fcf-protection=full)
endif()

# Level 3 needs the compiler's __builtin_dynamic_object_size (GCC 12,
# clang 9); the C library reads it as 2 where it knows no more. Fortify
# works only when optimising, and warns otherwise: the configurations that
# optimise get it.
if(NOT zendrivo_given_compile MATCHES "_FORTIFY_SOURCE")
  check_cxx_source_compiles([=[
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no dynamic object size
    #endif
    int main() { return 0; }
  ]=] ZENDRIVO_HAS_DYNAMIC_OBJECT_SIZE)
  if(ZENDRIVO_HAS_DYNAMIC_OBJECT_SIZE)
    set(zendrivo_fortify 3)
  else()
    set(zendrivo_fortify 2)
  endif()
  # -U first: some toolchains define it already, and a redefinition warns.
  add_compile_options(
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${zendrivo_fortify}>")
endif()

zendrivo_harden_link(ZENDRIVO_LINKS_RELRO "-z,(no)?relro" "LINKER:-z,relro")
zendrivo_harden_link(ZENDRIVO_LINKS_NOW "-z,(now|lazy)" "LINKER:-z,now")

if(NOT zendrivo_given_link MATCHES "-(no-)?pie")
  check_pie_supported(OUTPUT_VARIABLE zendrivo_pie_output LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()
