#!/bin/sh
# Checks the README's two commands on fresh machines of Debian 12
# (bookworm), 13 (trixie) and sid: minimal roots (debootstrap's minbase,
# with git and make added) get a clone of this repository's last commit.
# In one `make run` comes first, then `make test`; in another `make test`,
# then `make run`. `make run` runs on a terminal (a pseudo-terminal of
# tmux): the clock must show its picture, and Esc must end it with status
# 0. Then the first root runs the goals of FRESH_GOALS (by default clang,
# posix, asan and cross-test). Each installs what it needs without
# Recommends: the packages each added are counted. One line per release
# says what passed; the logs of what failed are kept.
#
# Needs root, debootstrap, tmux and Debian's mirror (DEBIAN_MIRROR, else
# the first one apt uses here). SUITES picks the releases (SUITE, one);
# FRESH_DIR where the roots go (/var/tmp); JOBS the build jobs (4).
# Takes some minutes per release, more with FRESH_GOALS.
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
suites=${SUITES:-${SUITE:-bookworm trixie sid}}
goals=${FRESH_GOALS-clang posix asan cross-test}
for suite in $suites; do
  [ -e "/usr/share/debootstrap/scripts/$suite" ] || fail "debootstrap knows no release $suite"
done
mirror=${DEBIAN_MIRROR:-$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
  /etc/apt/sources.list.d/*.sources 2>/dev/null |
  sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*\/debian\)\/\{0,1\} .*/\2/p; s/^URIs: *\(http[^ ]*\/debian\)\/\{0,1\}$/\1/p' |
  head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}
commit=$(git rev-parse HEAD)
jobs=${JOBS:-4}

work=$(mktemp -d "${FRESH_DIR:-/var/tmp}/zendrivo-fresh.XXXXXX")
logs=$work.logs
mkdir "$logs"
# A tmux server of its own, on its own socket; a pane stays when its
# command ends, so that what it showed can still be read.
printf 'set -g remain-on-exit on\nset -g history-limit 10000\n' >"$work.tmux.conf"
tm() { tmux -L "zendrivo-fresh-$$" -f "$work.tmux.conf" "$@"; }
mounted=""
unmount() {
  for mount in "$1/dev/pts" "$1/proc"; do
    ! mountpoint -q "$mount" 2>/dev/null || umount "$mount" || umount -l "$mount"
  done
}
cleanup() {
  tm kill-server 2>/dev/null || true
  for root in $mounted; do unmount "$root"; done
  # Nothing of the host may still be mounted in there when it goes.
  if grep -q " $work/" /proc/mounts; then
    echo "check-fresh-machine: $work still has mounts, left in place" >&2
  else
    rm -rf "$work"
  fi
  rm -f "$work.tmux.conf"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

seconds() { date +%s; }
in_root="env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# shellcheck disable=SC2016 # dpkg-query's field, not the shell's
installed() { chroot "$1" dpkg-query -W -f '${Package}\n' | sort; }

# A fresh root ROOT of the base BASE: a copy with its own /proc,
# pseudo-terminals of its own for the end-to-end tests, and the clone.
prepare() {
  cp -a "$2" "$1"
  mounted="$mounted $1"
  mount -t proc proc "$1/proc"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
  rm -f "$1/dev/ptmx"
  ln -s pts/ptmx "$1/dev/ptmx"
  git clone -q --no-checkout "$(pwd)" "$1/root/zendrivo"
  git -C "$1/root/zendrivo" checkout -q "$commit"
}

# make_run ROOT LOG: `make run` on a terminal shows the clock, with its
# title, hint and date line, and Esc ends it with status 0 and the cursor
# shown again. What the terminal showed goes to LOG. The pane's shell
# waits after it, for the terminal to be looked at.
make_run() {
  rm -f "$1/tmp/run-status"
  tm new-session -d -s run -x 100 -y 30 \
    "chroot '$1' $in_root TERM=\"\$TERM\" sh -c 'cd /root/zendrivo && make run JOBS=$jobs; echo \$? >/tmp/run-status; exec sleep 600'"
  # Installing and building may come first: the deadline is generous.
  deadline=$(($(seconds) + 1800))
  outcome=""
  until tm capture-pane -p -t run | grep -q "Beenden mit Esc-Taste"; do
    if [ -e "$1/tmp/run-status" ]; then
      outcome="it ended without showing the clock"
    elif [ "$(seconds)" -ge "$deadline" ]; then
      outcome="no clock after 30 minutes"
    fi
    [ -z "$outcome" ] || break
    sleep 1
  done
  if [ -z "$outcome" ]; then
    screen=$(tm capture-pane -p -t run)
    for part in "Zendrivo" "Datum:"; do
      printf '%s\n' "$screen" | grep -q "$part" || outcome="the clock shows no $part"
    done
    tm send-keys -t run Escape
    deadline=$(($(seconds) + 30))
    until [ -s "$1/tmp/run-status" ] || [ "$(seconds)" -ge "$deadline" ]; do sleep 1; done
    if [ ! -s "$1/tmp/run-status" ]; then
      outcome="${outcome:+$outcome; }Esc did not end the clock"
    elif [ "$(cat "$1/tmp/run-status")" != 0 ]; then
      outcome="${outcome:+$outcome; }it ended with status $(cat "$1/tmp/run-status")"
    elif [ "$(tm display-message -p -t run '#{cursor_flag}')" != 1 ]; then
      outcome="${outcome:+$outcome; }the cursor stayed hidden after it"
    fi
  fi
  tm capture-pane -p -S - -t run >"$2"
  tm kill-session -t run
  [ -z "$outcome" ] && return 0
  echo "$outcome" >>"$2"
  return 1
}

# step ROOT NAME LOG GOAL: `make GOAL` in ROOT, its output in LOG; one
# line says how it went and what it added.
step() {
  before=$(installed "$1" | wc -l)
  started=$(seconds)
  if [ "$4" = run ]; then
    make_run "$1" "$3" || return 1
  else
    # shellcheck disable=SC2086 # the environment, one word per entry
    chroot "$1" $in_root sh -c "cd /root/zendrivo && make $4 JOBS=$jobs" >"$3" 2>&1 || return 1
  fi
  tests=$(grep -h "tests passed" "$3" | tail -n 1)
  echo "  $2: make $4 passed after $(($(seconds) - started)) s, $(($(installed "$1" | wc -l) - before)) packages added${tests:+; $tests}"
}

# no_recommends ROOT: every apt-get the goals ran left out Recommends.
no_recommends() {
  ! sed -n 's/^Commandline: //p' "$1/var/log/apt/history.log" 2>/dev/null |
    grep -v -- '--no-install-recommends' | grep -q .
}

summary=""
failed=no
for suite in $suites; do
  echo "== $suite: a fresh root from $mirror"
  base="$work/$suite"
  passed=""
  failures=""
  compilers=""
  started=$(seconds)
  if ! debootstrap --variant=minbase --include=git,make "$suite" "$base" "$mirror" \
    >"$logs/$suite-debootstrap.log" 2>&1; then
    failures="; FAILED: debootstrap ($logs/$suite-debootstrap.log)"
  else
    echo "  debootstrap: $(($(seconds) - started)) s, $(installed "$base" | wc -l) packages"
    cp /etc/resolv.conf "$base/etc/resolv.conf"
    # A mirror that is a snapshot (as snapshot.debian.org serves) has
    # Release files past their Valid-Until, which apt then refuses; the
    # root is thrown away after the check.
    if chroot "$base" apt-get update 2>&1 | grep -q "is expired"; then
      echo 'Acquire::Check-Valid-Until "false";' >"$base/etc/apt/apt.conf.d/99snapshot-mirror"
      echo "  the mirror's $suite Release has expired: apt told to accept it"
    fi
    for order in "run test" "test run"; do
      # shellcheck disable=SC2086 # the two goals in turn
      set -- $order
      name="$1 then $2"
      root="$base-$1-first"
      prepare "$root" "$base"
      whole=yes
      for goal in "$@"; do
        log="$logs/$suite-$1-first-$goal.log"
        step "$root" "$name" "$log" "$goal" ||
          { failures="$failures; FAILED: make $goal in $name ($log)"; whole=no; break; }
      done
      [ "$whole" = yes ] || continue
      passed="$passed, $name"
      # The other goals in the first root, after both commands.
      if [ "$1" = run ]; then
        for goal in $goals; do
          log="$logs/$suite-$goal.log"
          step "$root" "$name" "$log" "$goal" ||
            { failures="$failures; FAILED: make $goal ($log)"; continue; }
          passed="$passed, $goal"
        done
        compilers=$(chroot "$root" sh -c 'g++ -dumpfullversion 2>/dev/null | sed "s/^/GCC /"
          clang++ -dumpversion 2>/dev/null | sed "s/^/clang /"' | tr '\n' ' ')
      fi
      no_recommends "$root" || failures="$failures; FAILED: apt installed Recommends in $name"
    done
  fi
  passed=${passed#, }
  line="$suite${compilers:+ (${compilers% })}: passed ${passed:-nothing}$failures"
  [ -z "$failures" ] || failed=yes
  echo "  $line"
  summary="$summary$line
"
  # A release's roots go once checked, their mounts first.
  for root in $mounted; do unmount "$root"; done
  mounted=""
  rm -rf "$base" "$base"-*-first
done

echo "== fresh machines, commit $(git rev-parse --short "$commit")"
printf '%s' "$summary"
if [ "$failed" = yes ]; then
  echo "logs: $logs"
  exit 1
fi
rm -rf "$logs"
