#!/bin/sh
# Builds the Debian package twice, in two build trees, and checks that the
# two are the same file; has lintian check it (any error or warning fails,
# and so do the info tags of a binary built without hardening or left
# with its .comment section); installs it into a scratch root, checks that
# its files are there, that hardening-check finds the program hardened,
# that the manual page formats and the program draws its picture; then
# removes it and checks that nothing is left behind. Installs what it
# needs when run as root.
set -eu
cd "$(dirname "$0")/.."

fail() {
  echo "check-package: $*" >&2
  exit 1
}

sh tools/test-deps.sh package-check
rm -f build/release/zendrivo_*.deb
make package >/dev/null
set -- build/release/zendrivo_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "no package was built"; fi
deb=$1
echo "Checking $deb"

# A second build from scratch in another tree, with the same source date,
# must give the very same bytes.
second=build/package-check
rm -rf "$second"
cmake --preset release -B "$second" >/dev/null
cmake --build "$second" -j "${JOBS:-4}" --target package >/dev/null
cmp "$deb" "$second/$(basename "$deb")" ||
  fail "two builds of the package differ: $deb and $second/$(basename "$deb")"
rm -rf "$second"
echo "Two builds gave the same package"

# Lintian says so when run as root, which CI is: that note is no finding.
findings=$(lintian -I --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian: $(printf '%s\n' "$findings" | grep -v 'running with root privileges')"
for tag in hardening-no-bindnow hardening-no-fortify-functions binary-has-unneeded-section \
  hardening-no-relro hardening-no-pie; do
  case $findings in
    *"$tag"*) fail "lintian: $(printf '%s\n' "$findings" | grep -- "$tag")" ;;
  esac
done

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zendrivo ] || fail "package name"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ "$(field Section)" = utils ] || fail "section"
# libstdc++ and libgcc are linked into the binary: only the C library is
# shared.
depends=$(field Depends)
echo "$depends" | grep -q libc6 || fail "Depends lacks libc6: $depends"
case $depends in
  *libstdc++* | *libgcc*) fail "Depends names a library that is linked in: $depends" ;;
esac
[ "$(dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | wc -l)" -eq 0 ] ||
  fail "files not owned by root"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
# dpkg looks for its helpers on PATH; a user's PATH may lack the sbin ones.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
export PATH
not_root=""
[ "$(id -u)" -eq 0 ] || not_root="--force-not-root"
# The scratch root has no libc6 to satisfy the dependencies, and any
# path-exclude of the host (manual pages in slim images) must not apply.
dpkg_root() {
  dpkg --root="$root" --log=/dev/null --force-depends --path-include='/*' $not_root "$@"
}
snapshot() {
  (cd "$root" && find . -path ./var/lib/dpkg -prune -o -print | sort)
}

before=$(snapshot)
dpkg_root --install "$deb" >"$scratch/dpkg.log" 2>&1 || fail "install: $(cat "$scratch/dpkg.log")"

binary=$root/usr/bin/zendrivo
manual=$root/usr/share/man/man1/zendrivo.1.gz
[ -x "$binary" ] || fail "usr/bin/zendrivo missing"
# Stack clash and control-flow protection are left out: hardening-check
# cannot see the one in a program without large frames, and the other
# needs a C library built for it.
hardening=$(hardening-check "$binary" 2>&1) || true
for property in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
  "Read-only relocations" "Immediate binding"; do
  printf '%s\n' "$hardening" | grep -q "^ $property: yes" ||
    fail "hardening-check: $(printf '%s\n' "$hardening" | grep "$property" || echo "$property missing")"
done
[ -f "$manual" ] || fail "usr/share/man/man1/zendrivo.1.gz missing"
for document in changelog.gz copyright; do
  [ -f "$root/usr/share/doc/zendrivo/$document" ] || fail "usr/share/doc/zendrivo/$document missing"
done
[ "$(dpkg-query --admindir="$admin" --show --showformat='${Status}' zendrivo)" = \
  "install ok installed" ] || fail "not registered as installed"

warnings=$(zcat "$manual" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
man -l "$manual" 2>/dev/null | grep -q "Beenden mit Esc-Taste" ||
  fail "manual page does not render"

# With its input at its end at once and its output a file, the program
# writes one picture and ends with status 0, in every kind of terminal.
for terminal in "xterm-256color truecolor" "xterm-256color -" "xterm -" "vt100 -"; do
  term=${terminal% *}
  colorterm=${terminal#* }
  [ "$colorterm" = - ] && colorterm=""
  status=0
  env TERM="$term" COLORTERM="$colorterm" "$binary" </dev/null >"$scratch/picture" \
    2>"$scratch/errors" || status=$?
  [ "$status" -eq 0 ] || fail "TERM=$term COLORTERM=$colorterm: exit status $status"
  [ ! -s "$scratch/errors" ] || fail "TERM=$term: $(cat "$scratch/errors")"
  for text in "Zendrivo" "Beenden mit Esc-Taste" "Datum: "; do
    grep -q "$text" "$scratch/picture" || fail "TERM=$term: no \"$text\" in the picture"
  done
done

dpkg_root --purge zendrivo >"$scratch/dpkg.log" 2>&1 || fail "purge: $(cat "$scratch/dpkg.log")"
case "$(dpkg-query --admindir="$admin" --show --showformat='${Status}' zendrivo 2>/dev/null)" in
  *" installed" | *" config-files") fail "still registered after purge" ;;
esac
for record in "$admin"/info/zendrivo.*; do
  [ ! -e "$record" ] || fail "dpkg's records of the package are left: $record"
done
after=$(snapshot)
[ "$before" = "$after" ] || fail "left behind: $(printf '%s\n' "$before" "$after" | sort | uniq -u)"

echo "Package check passed: $(basename "$deb") installs, runs and leaves nothing behind."
