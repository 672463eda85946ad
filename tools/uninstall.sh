#!/bin/sh
# Removes what `make install` installed, as CMake's install manifest (the
# first argument) lists it: those files and nothing else, then the
# program's own documentation folder if that is left empty. The manifest
# names the files without DESTDIR: give the same DESTDIR as to the
# install. The manifest goes too, so that a second run says there is
# nothing to remove.
set -eu
manifest=${1:-build/release/install_manifest.txt}
if [ ! -f "$manifest" ]; then
  echo "uninstall: nothing to remove ($manifest not found: run make install first)" >&2
  exit 1
fi
root=${DESTDIR:-}
# The manifest's last line has no line feed.
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  case $file in
    /*) ;;
    *) echo "uninstall: not an absolute path in $manifest: $file" >&2; exit 1 ;;
  esac
  file=$root$file
  if [ -e "$file" ] || [ -L "$file" ]; then
    echo "Removing $file"
    rm -f -- "$file"
  fi
  case $file in
    */doc/zendrivo/*) docdir=${file%/*} ;;
  esac
done <"$manifest"
if [ -n "${docdir:-}" ] && [ -d "$docdir" ]; then
  rmdir -- "$docdir" 2>/dev/null || true
fi
rm -f -- "$manifest"
