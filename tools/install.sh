#!/bin/sh
# Installs a build tree as `make install` does: tools/install.sh TREE
# PREFIX RECORD [cmake --install options], under DESTDIR when set. RECORD
# gets what `make uninstall` (tools/uninstall.sh) needs to undo it, kept
# apart from the build tree so that `make clean` leaves it: the DESTDIR,
# the files installed, and the folders made for them (ending in /). A
# first install into a scratch root names the files before the real one,
# so that the folders missing until then are known; folders an earlier
# install into the same DESTDIR made stay in the record.
set -eu
tree=$1
prefix=$2
record=$3
shift 3
root=${DESTDIR:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DESTDIR=$scratch/root cmake --install "$tree" --prefix "$prefix" "$@" >/dev/null
cp "$tree/install_manifest.txt" "$scratch/files"
# The manifest's last line has no line feed.
echo >>"$scratch/files"
: >"$scratch/folders"
while IFS= read -r file; do
  [ -n "$file" ] || continue
  folder=${file%/*}
  while [ -n "$folder" ] && [ ! -d "$root$folder" ]; do
    echo "$folder/" >>"$scratch/folders"
    folder=${folder%/*}
  done
done <"$scratch/files"
if [ -f "$record" ] && [ "$(sed -n 1p "$record")" = "destdir=$root" ]; then
  while IFS= read -r folder; do
    case $folder in
      */) [ ! -d "$root$folder" ] || echo "$folder" >>"$scratch/folders" ;;
    esac
  done <"$record"
fi

DESTDIR=$root cmake --install "$tree" --prefix "$prefix" "$@"

mkdir -p "$(dirname "$record")"
{
  echo "destdir=$root"
  grep -v '^$' "$scratch/files"
  sort -u "$scratch/folders"
} >"$record.next"
mv "$record.next" "$record"
