#!/bin/sh
# Checks the build as a packager and a new user meet it: the plain CMake
# commands give an optimised, hardened program, and flags the packager
# passes win over the build's own; `make` alone builds and never starts
# the program, and its sub-makes print no directories; `make help` names
# every goal; without GoogleTest the tests are left out with one line,
# unless they are required; `make install` installs the program with its
# symbols, `make install-strip` stripped, and `make uninstall` removes
# exactly that and the folders made for it, after `make clean` too, and
# from the last install's DESTDIR only; the manual page is dated by its last change; a plain ctest
# never runs the Windows tests; the dependency check needs no dpkg-query,
# finds GoogleTest without pkg-config, and in a package build installs
# nothing. Installs what it needs (hardening-check) when run as root.
set -eu
cd "$(dirname "$0")/.."

fail() {
  echo "check-build: $*" >&2
  exit 1
}

sh tools/test-deps.sh package-check
jobs=${JOBS:-4}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== the plain CMake build"
env -u CXXFLAGS -u LDFLAGS -u CMAKE_BUILD_TYPE cmake -S . -B "$scratch/plain" -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$scratch/plain" -j "$jobs" >/dev/null
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$scratch/plain/CMakeCache.txt" ||
  fail "no build type given gives no Release build"
grep -q -- ' -O[23s] ' "$scratch/plain/compile_commands.json" || fail "the plain build is not optimised"
hardening=$(hardening-check "$scratch/plain/zendrivo" 2>&1) || true
for property in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  printf '%s\n' "$hardening" | grep -q "^ $property: yes" ||
    fail "plain build, hardening-check: $(printf '%s\n' "$hardening" | grep "$property")"
done

echo "== the packager's flags win"
CXXFLAGS="-O2 -fno-stack-protector -D_FORTIFY_SOURCE=1" LDFLAGS="-Wl,-z,lazy" \
  cmake -S . -B "$scratch/flags" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None >/dev/null
commands=$scratch/flags/compile_commands.json
for ours in -fstack-protector-strong -D_FORTIFY_SOURCE=3 -D_FORTIFY_SOURCE=2; do
  ! grep -q -- "$ours" "$commands" || fail "$ours added over the packager's flags"
done
grep -q -- "-fstack-clash-protection" "$commands" || fail "a family the packager left alone is lost"
link=$(cat "$scratch/flags/CMakeFiles/zendrivo.dir/link.txt")
case $link in
  *"-z,now"*) fail "-z,now added over the packager's -z,lazy: $link" ;;
  *"-z,relro"*) ;;
  *) fail "-z,relro lost: $link" ;;
esac

echo "== without GoogleTest"
output=$(cmake -S . -B "$scratch/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1) ||
  fail "configuring without GoogleTest failed: $output"
printf '%s\n' "$output" | grep -q "tests left out: they need the Debian package libgtest-dev" ||
  fail "configuring without GoogleTest does not say the tests are left out"
! cmake -S . -B "$scratch/no-gtest-required" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DZENDRIVO_E2E=ON \
  >/dev/null 2>&1 || fail "ZENDRIVO_E2E=ON configures without GoogleTest"

echo "== make, make help"
make -n 2>&1 | grep -q 'build/release/zendrivo *$' && fail "make alone would start the program"
output=$(make JOBS="$jobs" </dev/null 2>&1) || fail "make: $output"
case $output in
  *"Beenden mit"* | *"Zendrivo"*) fail "make alone started the program" ;;
  *"Entering directory"*) fail "make prints the sub-makes' directories" ;;
esac
[ -x build/release/zendrivo ] || fail "make alone did not build build/release/zendrivo"
help=$(make help)
for goal in $(sed -n 's/^\([a-z][a-z-]*\):.*/\1/p' Makefile) \
  $(sed -n '/^\.PHONY:/,/[^\\]$/p' Makefile | tr -d '\\' | sed 's/^\.PHONY://'); do
  printf '%s\n' "$help" | grep -q "^  $goal " || fail "make help does not list $goal"
done

echo "== make install, make install-strip, make uninstall, after make clean too"
# In a copy of the tree, whose `make clean` takes no build of this one.
copy=$scratch/tree
mkdir "$copy"
tar --exclude=./build -cf - . | tar -xf - -C "$copy"
stage=$scratch/stage
binary=$stage/usr/bin/zendrivo
make -C "$copy" install-strip JOBS="$jobs" DESTDIR="$scratch/stripped" PREFIX=/usr >/dev/null
[ -x "$scratch/stripped/usr/bin/zendrivo" ] || fail "make install-strip: no usr/bin/zendrivo"
sections=$(readelf -S -W "$scratch/stripped/usr/bin/zendrivo")
case $sections in
  *" .symtab "* | *" .debug_"*) fail "make install-strip installed an unstripped program" ;;
  *" .comment "*) fail "make install-strip left the .comment section" ;;
esac
# A folder that was there before stays, empty or not; the ones made go.
mkdir -p "$stage/usr/bin" "$stage/usr/share/man"
: >"$stage/usr/bin/other-program"
make -C "$copy" install DESTDIR="$stage" PREFIX=/usr >/dev/null
case $(readelf -S -W "$binary") in
  *" .symtab "*) ;;
  *) fail "make install stripped the program: a packager's strip and debug package have nothing left" ;;
esac
for file in share/man/man1/zendrivo.1.gz share/doc/zendrivo/changelog.gz share/doc/zendrivo/copyright; do
  [ -f "$stage/usr/$file" ] || fail "make install: no usr/$file"
done
# Installed again, over the first: the folders the first made still go.
make -C "$copy" install DESTDIR="$stage" PREFIX=/usr >/dev/null
make -C "$copy" clean
[ ! -e "$copy/build/release" ] || fail "make clean left build/release"
! make -C "$copy" uninstall DESTDIR="$scratch/stripped" >/dev/null 2>&1 ||
  fail "make uninstall took another DESTDIR than the last install's"
make -C "$copy" uninstall DESTDIR="$stage" >/dev/null || fail "make uninstall after make clean failed"
left=$(cd "$stage" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./usr ./usr/bin ./usr/bin/other-program ./usr/share ./usr/share/man " ] ||
  fail "make uninstall left or took: $left"
! make -C "$copy" uninstall >/dev/null 2>&1 || fail "a second make uninstall found something to remove"
make -C "$copy" distclean
[ ! -e "$copy/build" ] || fail "make distclean left build"

echo "== the manual page's date"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
  git diff --quiet HEAD -- docs/zendrivo.1 2>/dev/null; then
  changed=$(git log -1 --format=%as -- docs/zendrivo.1)
  dated=$(sed -n 's/^\.TH ZENDRIVO 1 \([0-9-]*\) .*/\1/p' docs/zendrivo.1)
  [ -z "$changed" ] || [ "$changed" = "$dated" ] ||
    fail "docs/zendrivo.1 is dated $dated but last changed on $changed"
fi

echo "== a plain ctest"
if command -v wine >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ]; then
  cmake -S . -B "$scratch/tests" -DZENDRIVO_WINDOWS_TESTS=ON -DZENDRIVO_E2E=ON >/dev/null
  listed=$(cd "$scratch/tests" && ctest -N)
  case $listed in
    *WindowsConsoleTest*) fail "a plain ctest runs the Windows tests" ;;
  esac
  (cd "$scratch/tests" && ctest -N -C windows) | grep -q WindowsConsoleTest ||
    fail "ctest -C windows does not run the Windows tests"
fi

echo "== the dependency check without dpkg-query, without pkg-config, in a package build"
mkdir "$scratch/bin" "$scratch/bare"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\nexit 1\n' "$scratch/apt-get.calls" >"$scratch/bin/apt-get"
chmod +x "$scratch/bin/dpkg-query" "$scratch/bin/apt-get"
PATH=$scratch/bin:$PATH sh tools/test-deps.sh test || fail "test-deps needs dpkg-query"
# A PATH of the tools the check itself uses, without pkg-config.
for tool in sh id cat cmake c++ gzip; do ln -s "$(command -v "$tool")" "$scratch/bare/$tool"; done
for package_build in DEB_HOST_ARCH=amd64 DEB_BUILD_ARCH=amd64 ZENDRIVO_INSTALL=no; do
  output=$(env "$package_build" PATH="$scratch/bin:$scratch/bare" sh tools/test-deps.sh test 2>&1) &&
    fail "$package_build: a missing pkg-config passes"
  case $output in
    *GoogleTest*) fail "GoogleTest not found without pkg-config: $output" ;;
    *"needs: pkg-config vterm "*) ;;
    *) fail "no pkg-config, but test-deps says: $output" ;;
  esac
  [ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "$package_build: not one line: $output"
done
[ ! -e "$scratch/apt-get.calls" ] || fail "a package build called $(cat "$scratch/apt-get.calls")"

echo "Build check passed."
