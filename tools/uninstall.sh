#!/bin/sh
# Removes what `make install` installed, as tools/install.sh recorded it
# (the first argument): those files and nothing else, then the folders
# that install made, where they are left empty. The record names them
# without DESTDIR, and the DESTDIR they went under: the files are removed
# from there, and another DESTDIR given is refused, so that a staged
# install never takes the files of the machine or of another root. The
# record goes too, so that a second run says there is nothing to remove.
set -eu
record=${1:-build/installed}
if [ ! -f "$record" ]; then
  echo "uninstall: nothing to remove ($record not found: run make install first)" >&2
  exit 1
fi
first=$(sed -n 1p "$record")
case $first in
  destdir=*) root=${first#destdir=} ;;
  *) echo "uninstall: $record is no record of make install" >&2; exit 1 ;;
esac
if [ -n "${DESTDIR:-}" ] && [ "$DESTDIR" != "$root" ]; then
  echo "uninstall: the last make install went under DESTDIR=$root, not $DESTDIR" >&2
  exit 1
fi
relative=$(sed 1d "$record" | grep -v '^/' || true)
if [ -n "$relative" ]; then
  echo "uninstall: not an absolute path in $record: $relative" >&2
  exit 1
fi
sed 1d "$record" | grep -v '/$' | while IFS= read -r file; do
  if [ -e "$root$file" ] || [ -L "$root$file" ]; then
    echo "Removing $root$file"
    rm -f -- "$root$file"
  fi
done
# The deepest first: a folder sorts after the folder it is in.
sed 1d "$record" | grep '/$' | sort -r | while IFS= read -r folder; do
  if [ -d "$root$folder" ] && rmdir -- "$root$folder" 2>/dev/null; then
    echo "Removing $root${folder%/}"
  fi
done
rm -f -- "$record"
