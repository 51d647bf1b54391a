#!/usr/bin/env bash
# The sandbox's screen leaves the machine's /tmp as it found it, whether or not
# that has a /tmp/.X11-unix: run on a stand-in /tmp of each kind, the sandbox
# must show the command a display with its socket and the machine's entries,
# and leave exactly what was there before.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${MACHINE_TMP_INSIDE:-}" ]; then
  export MACHINE_TMP_INSIDE=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --mount --propagation private -- "$0" "$@"
  fi
  exec unshare --map-root-user --mount --propagation private -- "$0" "$@"
fi
unset MACHINE_TMP_INSIDE

# What a listing shows of /tmp: names, types and modes.
listing() { find /tmp -mindepth 1 -printf '%P %y %m\n' | sort; }

failures=0
for case in "without the folder" "with the folder"; do
  # The stand-in /tmp; the checkout stays reachable if it lives under the real one.
  exec {real}</tmp
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  if [[ $here == /tmp/* ]]; then
    mkdir -p "$here" && mount --no-canonicalize --rbind "/proc/$$/fd/$real/${here#/tmp/}" "$here"
  fi
  echo mine >/tmp/machine-file
  [ "$case" = "with the folder" ] && mkdir -m 1777 /tmp/.X11-unix
  before=$(listing)

  inside=$("$here/scripts/sandbox" sh -c \
    'test -S "/tmp/.X11-unix/X${DISPLAY#:}" && test "$(cat /tmp/machine-file)" = mine && echo seen') || true
  after=$(listing)
  if [ "$inside" != seen ]; then
    echo "FAIL ($case): no display socket, or the machine's entries not shown inside" >&2
    failures=$((failures + 1))
  fi
  if [ "$before" != "$after" ]; then
    echo "FAIL ($case): the machine's /tmp changed" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    failures=$((failures + 1))
  fi
  umount -R /tmp
  exec {real}<&-
done
((failures == 0)) && echo "the machine's /tmp is left as it was"
exit $((failures != 0))
