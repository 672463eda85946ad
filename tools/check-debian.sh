#!/bin/sh
# Builds the program as a Debian maintainer would, from packaging/debian
# (plain `dh $@`, which drives the upstream Makefile) and with
# packaging/debian-cmake's rules over it (`dh $@ --buildsystem=cmake`),
# each in a scratch copy of the tree with an orig tarball made from it:
#   - each variant with nocheck (a serial build, so blhc can read every
#     compile and link line), and with its tests (a parallel one), as a
#     throwaway unprivileged user without network;
#   - the plain variant with noopt and nocheck as root without network,
#     where nothing may try to install anything either: -O0 and no -O3.
# No build may call apt-get (one on PATH records any call), every build
# gives the package and its -dbgsym package, the builds with tests run
# them all (none left out here, where all of Build-Depends is installed),
# blhc finds the flags on every line, lintian -I -E --pedantic reports
# nothing, both variants link the shared C++ runtime and install the same
# files. Installs what it needs when run as root; as another user it
# needs unshare's user namespaces, and builds the root build as itself.
set -eu
cd "$(dirname "$0")/.."

fail() {
  echo "check-debian: $*" >&2
  exit 1
}

sh tools/test-deps.sh package-check
sh tools/test-deps.sh test
jobs=${JOBS:-4}
source_tree=$(pwd)
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -q DEB_HOST_ARCH)

scratch=$(mktemp -d)
builder=""
cleanup() {
  rm -rf "$scratch"
  [ -z "$builder" ] || userdel "$builder" 2>/dev/null || true
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP
chmod 755 "$scratch"

# The builder: a user made for this run when root, else the caller in a
# user namespace of its own, each without network. With HIDE set, the
# files and folders it names are hidden from the build (as if their
# package were not installed) by mounts over them, seen only there.
HIDE=""
hide_then='for path in $HIDE; do
    if [ -d "$path" ]; then mount -t tmpfs none "$path"; else mount --bind /dev/null "$path"; fi
  done
  exec "$@"'
if [ "$(id -u)" -eq 0 ]; then
  builder=zendrivo-build-$$
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$builder"
  as_builder() {
    unshare --net --mount --propagation private -- sh -c "$hide_then" \
      sh setpriv --reuid="$builder" --regid="$builder" --clear-groups -- "$@"
  }
else
  # Root in a namespace of its own for the mounts, then the caller again.
  as_builder() {
    unshare --map-root-user --net --mount --propagation private -- sh -c "$hide_then" \
      sh unshare --map-user="$(id -u)" --map-group="$(id -g)" -- "$@"
  }
fi
export HIDE
# The root build, where the caller is root; otherwise the caller's.
as_root() { unshare --net -- "$@"; }
[ "$(id -u)" -eq 0 ] || as_root() { as_builder "$@"; }

# apt-get, first on PATH: any call is recorded and fails.
mkdir "$scratch/bin"
calls=$scratch/apt-get.calls
: >"$calls"
chmod 666 "$calls"
printf '#!/bin/sh\necho "apt-get $*" >>%s\nexit 100\n' "$calls" >"$scratch/bin/apt-get"
chmod 755 "$scratch/bin/apt-get"

# The tree as it is (without the builds), and the orig tarball made from
# it with fixed owners and the packaging's date as file times.
mkdir "$scratch/zendrivo-$upstream"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null |
    tar -xf - -C "$scratch/zendrivo-$upstream"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$scratch/zendrivo-$upstream"
fi
orig=$scratch/zendrivo_$upstream.orig.tar.xz
dated=$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$dated" -C "$scratch" \
  -cJf "$orig" "zendrivo-$upstream"

# build NAME VARIANT WHO DEB_BUILD_OPTIONS [dpkg-buildpackage options]
build() {
  name=$1
  variant=$2
  who=$3
  options=$4
  shift 4
  dir=$scratch/$name
  mkdir -p "$dir/home"
  cp "$orig" "$dir/"
  tar -xJf "$orig" -C "$dir"
  tree=$dir/zendrivo-$upstream
  cp -R "$source_tree/packaging/debian" "$tree/debian"
  [ "$variant" = plain ] || cp "$source_tree/packaging/debian-$variant/rules" "$tree/debian/rules"
  [ "$who" = root ] || [ -z "$builder" ] || chown -R "$builder:" "$dir"
  started=$(date +%s)
  status=0
  (cd "$tree" && "as_$who" env -i PATH="$scratch/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin" \
    HOME="$dir/home" LANG=C.UTF-8 DEB_BUILD_OPTIONS="$options" \
    dpkg-buildpackage -us -uc "$@") >"$dir/build.log" 2>&1 || status=$?
  [ "$(id -u)" -eq 0 ] || who="the caller"
  echo "$name ($variant, as $who, DEB_BUILD_OPTIONS='$options'): $(($(date +%s) - started)) s"
  [ "$status" -eq 0 ] || fail "$name failed ($status); the end of its log:
$(tail -n 40 "$dir/build.log")"
  [ ! -s "$calls" ] || fail "$name called apt-get: $(cat "$calls")"
  for package in zendrivo zendrivo-dbgsym; do
    [ -f "$dir/${package}_${version}_$arch.deb" ] || fail "$name made no ${package} package"
  done
}

# check_flags NAME: blhc finds the build flags on every compile and link.
check_flags() {
  findings=$(blhc --all "$scratch/$1/build.log" 2>&1) || fail "blhc, $1: $findings"
}

# check_tests NAME: the tests ran, all of them, and passed, the zsh
# job-control tests among them; each test that skipped says why in one
# line, and none skipped but the one that needs root for a mount
# namespace of its own (the builder is no root).
check_tests() {
  log=$scratch/$1/build.log
  grep -q "100% tests passed" "$log" || fail "$1 ran no tests"
  ! grep -q "left out" "$log" || fail "$1 left tests out: $(grep "left out" "$log")"
  grep -q "JobControlTest\..*/Zsh .* Passed" "$log" || fail "$1 ran no zsh job-control test"
  for test in $(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log"); do
    told=$(grep -F "Skipped: $test: " "$log") || fail "$1: $test skipped, and no line says why"
    [ "$test" = TimeZoneTest.FollowsTheSystemZone ] || fail "$1: $told"
  done
}

echo "== a maintainer's builds of $version"
build plain-nocheck plain builder "nocheck parallel=1" --build-profiles=nocheck
check_flags plain-nocheck
# Without libgtest-dev, as its <!nocheck> leaves it in such a build.
HIDE=$(ls -d /usr/include/gtest /usr/lib/*/cmake/GTest /usr/lib/*/pkgconfig/gtest*.pc 2>/dev/null || true)
build cmake-nocheck cmake builder "nocheck parallel=1" --build-profiles=nocheck
HIDE=""
check_flags cmake-nocheck
grep -q "tests left out: they need the Debian package libgtest-dev" "$scratch/cmake-nocheck/build.log" ||
  fail "cmake-nocheck: GoogleTest was not hidden, or its absence not told"
build plain-check plain builder "parallel=$jobs"
check_tests plain-check
build cmake-check cmake builder "parallel=$jobs"
check_tests cmake-check
build plain-noopt plain root "noopt nocheck parallel=$jobs" --build-profiles=nocheck

echo "== noopt"
compiles=$(grep -E '^[^ ]*(c\+\+|g\+\+)[^ ]* .* -c [^ ]*/(console|clock)/' "$scratch/plain-noopt/build.log") ||
  fail "noopt: no compile line of the program in the log"
printf '%s\n' "$compiles" | grep -q -- ' -O0 ' || fail "noopt: the program is not built with -O0"
! printf '%s\n' "$compiles" | grep -q -- ' -O[1-3s] ' ||
  fail "noopt: an optimisation level after all: $(printf '%s\n' "$compiles" | grep -- ' -O[1-3s] ' | head -n 1)"

# A distribution's package links the shared C++ runtime, so that its
# fixes reach the program.
echo "== the shared C++ runtime"
for name in plain-nocheck cmake-nocheck plain-check cmake-check; do
  depends=$(dpkg-deb --field "$scratch/$name/zendrivo_${version}_$arch.deb" Depends)
  case $depends in
    *libstdc++6*) ;;
    *) fail "$name: Depends lacks libstdc++6, so the C++ runtime is linked in: $depends" ;;
  esac
done

echo "== both variants install the same files"
contents() { dpkg-deb --contents "$scratch/$1/zendrivo_${version}_$arch.deb" | awk '{ print $1, $6 }' | sort; }
[ "$(contents plain-nocheck)" = "$(contents cmake-nocheck)" ] ||
  fail "the variants differ: $(printf '%s\n' "$(contents plain-nocheck)" "$(contents cmake-nocheck)" | sort | uniq -u)"

echo "== lintian"
for name in plain-nocheck cmake-nocheck; do
  changes=$scratch/$name/zendrivo_${version}_$arch.changes
  [ "$(id -u)" -ne 0 ] || chown -R "$builder:" "$scratch/$name"
  findings=$(cd "$scratch" && as_builder env -i PATH=/usr/bin:/bin HOME="$scratch/$name/home" \
    lintian -I -E --pedantic "$changes" 2>&1) || fail "lintian, $name: $findings"
  [ -z "$findings" ] || fail "lintian, $name:
$findings"
done

echo "Debian check passed: both variants build as a maintainer builds them."
