# The Debian package, built by `make package` (CPack).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zendrivo)
set(CPACK_PACKAGE_VENDOR "Zendrivo-Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen digital clock for the text terminal")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

set(ZENDRIVO_MAINTAINER "Zendrivo-Team <zendrivo@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENDRIVO_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description, under the summary as synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Zendrivo shows the time of day as six large digits built from full
blocks, with the date under them, in a red frame with a German title
banner and the hint \"Beenden mit Esc-Taste\". It follows the system clock
second by second and ends on Esc, leaving the last picture on the screen.
.
The picture is 80 x 25 cells: centred in a larger window, or with --fill
scaled to the largest size that fills it; a window of 80 columns and 20
to 24 rows still shows it whole. A smaller window shows the digits at
half size, or the time as text. The clock follows the system's time
zone while it runs, and mends what other programs write over it.
.
Colours are chosen to suit the terminal: 24-bit, 256 or 16 colours, or
reverse video on terminals without colour.")

# Reproducible: the package's file times are SOURCE_DATE_EPOCH, the
# packager's if given, else the last commit's time, else a fixed one
# outside git (the day of version 1.0.0), read by CPack when it runs.
set(zendrivo_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT zendrivo_epoch)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      OUTPUT_VARIABLE zendrivo_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE zendrivo_git_status ERROR_QUIET)
    if(NOT zendrivo_git_status EQUAL 0)
      set(zendrivo_epoch "")
    endif()
  endif()
endif()
if(NOT zendrivo_epoch MATCHES "^[0-9]+$")
  set(zendrivo_epoch 1772841600)
endif()
set(zendrivo_cpack_config ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${zendrivo_cpack_config}
     CONTENT "set(ENV{SOURCE_DATE_EPOCH} @zendrivo_epoch@)\n" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${zendrivo_cpack_config})

include(CPack)
