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
The picture is 80 x 25 cells and is centred in larger windows. Colours are
chosen to suit the terminal: 24-bit, 256 or 16 colours, or reverse video
on terminals without colour.")

include(CPack)
