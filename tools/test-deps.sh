#!/bin/sh
# Makes sure what a task needs is there: the tools on PATH, the libraries
# through pkg-config, their CMake files or their headers and libraries,
# whatever packaged them. What is missing is installed from Debian's
# packages (without their Recommends) when run as root on a system with
# apt-get, except during a package build (below); otherwise one line
# says exactly what to install, with this system's package manager where
# it knows the names (apt-get, dnf, pacman). The task is the first
# argument:
#   build    building the program (`make`, `make run`)
#   test     the unit and end-to-end tests (the default)
#   clang    the program and unit tests with clang and libc++
#   bench    the benchmark
#   fuzz     the libFuzzer targets
#   package  building the Debian package (`make package`)
#   package-check  checking the builds and packages: lintian,
#            hardening-check, the manual page, a maintainer's builds
#   windows  the Windows build and its tests under wine
#   emulators  the release binary in real terminal emulators under Xvfb
#   cross    the unit tests cross-built for i386, s390x and aarch64
#
# A package build never installs anything: dpkg-buildpackage exports
# DEB_BUILD_ARCH and DEB_HOST_ARCH, rpmbuild RPM_BUILD_ROOT, and
# ZENDRIVO_INSTALL=no asks the same of any other caller.
set -eu
task=${1:-test}
missing=""   # what is missing, for the message
packages=""  # the Debian packages that hold it

lack() {
  missing="$missing $1"
  packages="$packages $2"
}
# need_tool PACKAGE NAME...: one of the programs is on PATH.
need_tool() {
  package=$1
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 && return 0
  done
  lack "$1" "$package"
}
# need_file PACKAGE WHAT PATH...: one of the files exists.
need_file() {
  package=$1
  what=$2
  shift 2
  for file in "$@"; do
    [ -e "$file" ] && return 0
  done
  lack "$what" "$package"
}
# need_module PACKAGE MODULE: pkg-config knows the library.
need_module() {
  command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$2" && return 0
  lack "$2" "$1"
}
# need_build PACKAGE WHAT SOURCE COMPILER FLAGS...: the C++ program SOURCE
# compiles and links with these flags.
need_build() {
  package=$1
  what=$2
  source=$3
  compiler=$4
  shift 4
  probe=$(mktemp -d)
  printf '%s\n' "$source" >"$probe/probe.cc"
  if command -v "$compiler" >/dev/null 2>&1 &&
    "$compiler" "$@" "$probe/probe.cc" -o "$probe/probe" >/dev/null 2>&1; then
    rm -rf "$probe"
    return 0
  fi
  rm -rf "$probe"
  lack "$what" "$package"
}
# need_gtest: GoogleTest where find_package(GTest) finds it: through
# pkg-config, its CMake package files, or its headers beside a library.
need_gtest() {
  command -v pkg-config >/dev/null 2>&1 && pkg-config --exists gtest && return 0
  for prefix in ${GTEST_ROOT:-} /usr /usr/local /opt/homebrew; do
    for config in "$prefix"/lib*/cmake/GTest/GTestConfig.cmake \
      "$prefix"/lib/*/cmake/GTest/GTestConfig.cmake "$prefix"/share/cmake/GTest/GTestConfig.cmake; do
      [ -e "$config" ] && return 0
    done
    [ -e "$prefix/include/gtest/gtest.h" ] || continue
    for library in "$prefix"/lib*/libgtest.* "$prefix"/lib/*/libgtest.*; do
      [ -e "$library" ] && return 0
    done
  done
  lack GoogleTest libgtest-dev
}
need_faketime() {
  for library in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib*/faketime/libfaketime.so.1 \
    /usr/local/lib*/faketime/libfaketime.so.1; do
    [ -e "$library" ] && return 0
  done
  lack libfaketime faketime
}
# need_x_display: a virtual X display, its screenshots and its keys.
need_x_display() {
  need_tool xvfb Xvfb
  need_tool xdotool xdotool
  need_tool imagemagick import
}

# need_compiler: CMake and a C++ compiler, what every build needs (make
# and gzip, for the manual page, come with every Debian system).
need_compiler() {
  need_tool cmake cmake
  need_tool g++ c++ g++ clang++
  need_tool gzip gzip
}

case $task in
  build)
    need_compiler
    ;;
  # libvterm and pkg-config: the end-to-end tests' terminal; faketime pins
  # their time, tzdata has the daylight-saving changes they test, zic
  # compiles the leap second's zone, and valgrind checks the clock's memory.
  test)
    need_compiler
    need_gtest
    need_tool pkg-config pkg-config
    need_module libvterm-dev vterm
    need_faketime
    need_file tzdata "the time zone Europe/Berlin" "${TZDIR:-/usr/share/zoneinfo}/Europe/Berlin"
    need_file libc-bin "the time zone compiler zic" /usr/sbin/zic /usr/bin/zic /sbin/zic
    need_tool valgrind valgrind
    need_tool zsh zsh # a third shell for the job-control tests, beside bash and dash
    ;;
  # GoogleTest is built from its sources with libc++, as a libstdc++ build
  # of it does not link with libc++. The probe fails without clang++ as
  # without libc++, and installs both.
  clang)
    need_tool cmake cmake
    need_build "clang libc++-dev libc++abi-dev" "clang++ with libc++" \
      '#include <string>
int main() { return static_cast<int>(std::string("x").size()) - 1; }' clang++ -stdlib=libc++
    need_file googletest "GoogleTest's sources" "${GTEST_SOURCE_DIR:-/usr/src/googletest}/CMakeLists.txt"
    ;;
  # Esc in a real xterm and kitty: a virtual display, screenshots, keys.
  bench)
    need_tool cmake cmake
    need_tool g++ c++ g++ clang++
    need_tool pkg-config pkg-config
    need_module libvterm-dev vterm
    need_x_display
    need_tool xterm xterm
    need_tool kitty kitty
    ;;
  # clang and its runtime, which holds libFuzzer and the sanitizers.
  fuzz)
    need_tool cmake cmake
    need_build "clang libclang-rt-dev" "clang++ with libFuzzer" \
      '#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
      clang++ -fsanitize=fuzzer,address
    ;;
  # dpkg-dev and file for CPack's dependency scan.
  package)
    need_compiler
    need_tool dpkg-dev dpkg-shlibdeps
    need_tool file file
    ;;
  # groff-base and man-db for the manual page; lintian and devscripts'
  # hardening-check for the package; debhelper and blhc for a
  # maintainer's builds of it (tools/check-debian.sh).
  package-check)
    need_compiler
    need_tool dpkg-dev dpkg-shlibdeps
    need_tool file file
    need_tool groff-base groff
    need_tool man-db man
    need_tool lintian lintian
    need_tool devscripts hardening-check
    need_tool debhelper dh
    need_tool blhc blhc
    ;;
  # The mingw-w64 cross compiler with POSIX threads, wine to run what it
  # builds, and GoogleTest's sources to build the tests for Windows.
  windows)
    need_tool cmake cmake
    need_tool g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
    need_file "wine wine64" wine /usr/lib/wine/wine64 /usr/lib/wine/wine /usr/bin/wine
    need_file googletest "GoogleTest's sources" "${GTEST_SOURCE_DIR:-/usr/src/googletest}/CMakeLists.txt"
    ;;
  # strace shows what the clock read, wrote and waited for; the emulators,
  # dbus for xfce4-terminal, and the font they all draw with.
  emulators)
    need_tool cmake cmake
    need_tool g++ c++ g++ clang++
    need_gtest
    need_faketime
    need_tool strace strace
    need_x_display
    need_file fonts-dejavu-core "the DejaVu fonts" /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    need_tool dbus-daemon dbus-daemon
    need_tool xterm xterm
    need_tool kitty kitty
    need_tool alacritty alacritty
    need_tool stterm stterm st
    need_tool rxvt-unicode urxvt
    need_tool xfce4-terminal xfce4-terminal
    need_tool konsole konsole
    need_tool tmux tmux
    ;;
  # The cross compilers with their targets' C and C++ libraries, qemu to
  # run the big-endian s390x and the aarch64 builds, and GoogleTest's
  # sources to build it for each target.
  cross)
    need_compiler
    need_tool g++-i686-linux-gnu i686-linux-gnu-g++
    need_tool g++-s390x-linux-gnu s390x-linux-gnu-g++
    need_tool g++-aarch64-linux-gnu aarch64-linux-gnu-g++
    # qemu-user-static's name or qemu-user's (where qemu-user-static is
    # only a name qemu-user provides): cmake/cross-linux.cmake takes either.
    need_tool qemu-user qemu-s390x-static qemu-s390x
    need_file googletest "GoogleTest's sources" "${GTEST_SOURCE_DIR:-/usr/src/googletest}/CMakeLists.txt"
    ;;
  *)
    echo "test-deps: unknown task '$task' (build, test, clang, bench, fuzz, package, package-check, windows, emulators or cross)" >&2
    exit 2
    ;;
esac
[ -z "$missing" ] && exit 0
# shellcheck disable=SC2086 # one word per package
set -- $packages
if [ -n "${DEB_BUILD_ARCH:-}${DEB_HOST_ARCH:-}${RPM_BUILD_ROOT:-}" ] ||
  [ "${ZENDRIVO_INSTALL:-}" = no ]; then
  echo "The $task task needs:$missing (packages:$packages), not installed during a package build" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing the Debian packages for $task:$packages (for$missing)"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" </dev/null
  exit 0
fi

# The same packages by the names of Fedora (dnf) and Arch (pacman); a
# name not listed is the same there.
other_name() {
  case $1:$2 in
    dnf:g++) echo gcc-c++ ;;
    dnf:libgtest-dev) echo gtest-devel ;;
    dnf:libvterm-dev) echo libvterm-devel ;;
    dnf:pkg-config) echo pkgconf-pkg-config ;;
    dnf:faketime | pacman:faketime) echo libfaketime ;;
    pacman:g++) echo gcc ;;
    pacman:libgtest-dev) echo gtest ;;
    pacman:libvterm-dev) echo libvterm ;;
    pacman:pkg-config) echo pkgconf ;;
    *) echo "$2" ;;
  esac
}
names() {
  manager=$1
  shift
  for package in "$@"; do printf ' %s' "$(other_name "$manager" "$package")"; done
}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo "
if command -v apt-get >/dev/null 2>&1; then
  how="Install them with: ${sudo}apt-get install --no-install-recommends$packages"
elif command -v dnf >/dev/null 2>&1; then
  how="Install them with: ${sudo}dnf install$(names dnf "$@")"
elif command -v pacman >/dev/null 2>&1; then
  how="Install them with: ${sudo}pacman -S --needed$(names pacman "$@")"
else
  how="Install the packages (Debian, Ubuntu:$packages; Fedora:$(names dnf "$@"); Arch:$(names pacman "$@"))"
fi
echo "The $task task needs:$missing. $how" >&2
exit 1
