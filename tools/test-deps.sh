#!/bin/sh
# Makes sure the Debian packages a task needs are there: installs them when
# run as root, otherwise names them. The task is the first argument:
#   test     the unit and end-to-end tests (the default)
#   bench    the benchmark
#   fuzz     the libFuzzer targets
#   package  building the Debian package and checking it
#   windows  the Windows build and its tests under wine
#   emulators  the release binary in real terminal emulators under Xvfb
set -eu
task=${1:-test}
case $task in
  # libvterm-dev and pkg-config: the end-to-end tests' terminal; faketime
  # pins their time, tzdata has the daylight-saving changes they test, and
  # valgrind checks the clock's memory.
  test) needed="cmake g++ libgtest-dev libvterm-dev pkg-config faketime tzdata valgrind" ;;
  # Esc in a real xterm and kitty: a virtual display, screenshots, keys.
  bench) needed="cmake g++ libvterm-dev pkg-config xvfb xdotool imagemagick xterm kitty" ;;
  # clang and its runtime, which holds libFuzzer and the sanitizers.
  fuzz) needed="cmake clang libclang-rt-dev" ;;
  # dpkg-dev and file for CPack's dependency scan; groff-base and man-db
  # for the manual page; lintian for the package itself.
  package) needed="cmake g++ dpkg-dev file groff-base man-db lintian" ;;
  # The mingw-w64 cross compiler with POSIX threads, wine to run what it
  # builds, and GoogleTest's sources to build the tests for Windows.
  windows) needed="cmake g++-mingw-w64-x86-64-posix wine wine64 googletest" ;;
  # The virtual display, its screenshots (imagemagick) and keys (xdotool);
  # strace shows what the clock read, wrote and waited for; the emulators,
  # dbus for xfce4-terminal, and the font they all draw with.
  emulators) needed="cmake g++ libgtest-dev faketime strace xvfb xdotool imagemagick
    fonts-dejavu-core dbus-daemon xterm kitty alacritty stterm rxvt-unicode xfce4-terminal
    konsole tmux" ;;
  *)
    echo "test-deps: unknown task '$task' (test, bench, fuzz, package, windows or emulators)" >&2
    exit 2
    ;;
esac
missing=""
for package in $needed; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing the packages for $task:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing </dev/null
else
  echo "The $task task needs these Debian packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing" >&2
  exit 1
fi
