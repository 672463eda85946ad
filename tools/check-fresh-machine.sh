#!/bin/sh
# Checks the README's two commands on a fresh machine: a minimal Debian
# root (debootstrap's minbase, with git and make added) gets a clone of
# this repository's last commit; there `make run` comes first, on a
# terminal (tmux), and must show the clock, which Esc ends with status 0;
# then `make test` must pass. Each installs what it needs without
# Recommends: the packages each added are counted and listed. Needs root,
# debootstrap, tmux and Debian's mirror (DEBIAN_MIRROR, else the first
# one apt uses here); SUITE picks the release (bookworm by default).
# Takes some minutes, most of them the download.
set -eu
cd "$(dirname "$0")/.."

fail() {
  echo "check-fresh-machine: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot)"
for tool in debootstrap tmux git; do
  command -v "$tool" >/dev/null 2>&1 || fail "needs $tool: apt-get install --no-install-recommends $tool"
done
suite=${SUITE:-bookworm}
mirror=${DEBIAN_MIRROR:-$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
  /etc/apt/sources.list.d/*.sources 2>/dev/null |
  sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*\/debian\)\/\{0,1\} .*/\2/p; s/^URIs: *\(http[^ ]*\/debian\)\/\{0,1\}$/\1/p' |
  head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}
commit=$(git rev-parse HEAD)
jobs=${JOBS:-4}

root=$(mktemp -d /var/tmp/zendrivo-fresh.XXXXXX)
session=zendrivo-fresh-$$
# A tmux server of its own, on its own socket.
tm() { tmux -L "$session" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  for mount in "$root/dev/pts" "$root/proc"; do
    ! mountpoint -q "$mount" 2>/dev/null || umount "$mount" || umount -l "$mount"
  done
  # Nothing of the host may still be mounted in there when it goes.
  if grep -q " $root/" /proc/mounts; then
    echo "check-fresh-machine: $root still has mounts, left in place" >&2
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

seconds() { date +%s; }
installed() { chroot "$root" dpkg-query -W -f '${Package}\n' | sort; }
# added BEFORE: the packages installed since BEFORE, one line.
added() { installed | comm -13 "$1" - | tr '\n' ' '; }

echo "== a fresh $suite root from $mirror"
started=$(seconds)
debootstrap --variant=minbase --include=git,make "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  fail "debootstrap failed: $(tail -n 20 "$root.debootstrap.log")"
rm -f "$root.debootstrap.log"
echo "debootstrap: $(($(seconds) - started)) s, $(installed | wc -l) packages"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
# Pseudo-terminals of its own, for the end-to-end tests.
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
rm -f "$root/dev/ptmx"
ln -s pts/ptmx "$root/dev/ptmx"
git clone -q --no-checkout "$(pwd)" "$root/root/zendrivo"
git -C "$root/root/zendrivo" checkout -q "$commit"
in_root="env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

echo "== make run first"
installed >"$root/tmp/before-run"
started=$(seconds)
tm new-session -d -s "$session" -x 100 -y 30 \
  "chroot '$root' $in_root TERM=\"\$TERM\" sh -c 'cd /root/zendrivo && make run JOBS=$jobs; echo \$? >/tmp/run-status' 2>&1 | tee '$root/tmp/run.log'"
# The clock is up once its hint is on the screen; installing and building
# come first, so the deadline is generous.
deadline=$((started + 1800))
until tm capture-pane -p -t "$session" | grep -q "Beenden mit Esc-Taste"; do
  [ ! -e "$root/tmp/run-status" ] || fail "make run ended without showing the clock: $(tail -n 20 "$root/tmp/run.log")"
  [ "$(seconds)" -lt "$deadline" ] || fail "no clock after 30 minutes: $(tm capture-pane -p -t "$session")"
  sleep 1
done
echo "make run showed the clock after $(($(seconds) - started)) s; added: $(added "$root/tmp/before-run")"
tm capture-pane -p -t "$session" | grep -q "Datum:" || fail "the clock shows no date line"
tm send-keys -t "$session" Escape
deadline=$(($(seconds) + 30))
until [ -s "$root/tmp/run-status" ]; do
  [ "$(seconds)" -lt "$deadline" ] || fail "Esc did not end the clock"
  sleep 1
done
[ "$(cat "$root/tmp/run-status")" = 0 ] || fail "make run ended with status $(cat "$root/tmp/run-status")"

echo "== then make test"
installed >"$root/tmp/before-test"
started=$(seconds)
chroot "$root" $in_root sh -c "cd /root/zendrivo && make test JOBS=$jobs" >"$root/tmp/test.log" 2>&1 ||
  fail "make test failed: $(tail -n 40 "$root/tmp/test.log")"
echo "make test passed after $(($(seconds) - started)) s; added: $(added "$root/tmp/before-test")"
grep "tests passed" "$root/tmp/test.log"

echo "== no Recommends"
commands=$(sed -n 's/^Commandline: //p' "$root/var/log/apt/history.log")
printf '%s\n' "$commands" | grep -v -- '--no-install-recommends' | grep -q . &&
  fail "apt installed Recommends: $commands"
echo "apt ran: $(printf '%s\n' "$commands" | tr '\n' ';')"
echo "in all $(installed | comm -13 "$root/tmp/before-run" - | wc -l) packages added by the two commands"
echo "Fresh machine check passed: make run, then make test, on $suite minbase."
