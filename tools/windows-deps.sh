#!/bin/sh
# Makes sure the Debian packages the Windows build and its tests need are
# there: installs them when run as root, otherwise names them.
set -eu
# The mingw-w64 cross compiler with POSIX threads; wine to run the tests;
# googletest's sources to build the test framework for Windows.
needed="cmake g++-mingw-w64-x86-64-posix wine wine64 googletest"
missing=""
for package in $needed; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing Windows build packages:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "The Windows build needs these Debian packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing" >&2
  exit 1
fi
