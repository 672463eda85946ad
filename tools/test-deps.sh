#!/bin/sh
# Makes sure the Debian packages the tests need are there: installs them
# when run as root, otherwise names them.
set -eu
# libvterm-dev, pkg-config, faketime: the end-to-end tests; tzdata for their
# daylight-saving changes, valgrind for the clock's memory check.
# dpkg-dev, groff-base and man-db: building and checking the Debian package.
# clang and libclang-rt-14-dev: the fuzz targets.
needed="cmake g++ libgtest-dev libvterm-dev pkg-config faketime tzdata valgrind dpkg-dev groff-base man-db clang libclang-rt-14-dev"
missing=""
for package in $needed; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing test packages:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "The tests need these Debian packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing" >&2
  exit 1
fi
