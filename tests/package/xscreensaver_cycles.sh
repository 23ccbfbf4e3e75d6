#!/usr/bin/env bash
# Runs as the ordinary user under an X server: starts the real XScreenSaver daemon with the
# user's ~/.xscreensaver, then N times: -activate, wait until the race is on the screen (sky and
# road, not the loading picture: probe.py on `import -window root`), -deactivate, and no Quillmark
# process may be left 3 s later. Pictures and the daemon's log go to OUT_DIR.
# Usage: xscreensaver_cycles.sh OUT_DIR N
set -u
out=$1
cycles=$2
here=$(dirname "$0")
daemon=""
cleanup() { [ -n "$daemon" ] && kill "$daemon" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

xscreensaver -no-splash -verbose >"$out/xscreensaver.log" 2>&1 &
daemon=$!
for _ in $(seq 1 100); do
  xscreensaver-command -version >/dev/null 2>&1 && break
  kill -0 "$daemon" 2>/dev/null || fail "the daemon ended: $(tail -n 5 "$out/xscreensaver.log")"
  sleep 0.2
done
xscreensaver-command -version >/dev/null 2>&1 || fail "the daemon does not answer"

for cycle in $(seq 1 "$cycles"); do
  xscreensaver-command -activate >/dev/null || fail "cycle $cycle: -activate"
  start=$(date +%s)
  verdict=""
  while [ $(( $(date +%s) - start )) -lt 120 ]; do
    sleep 1
    import -window root "$out/cycle-$cycle.png" 2>/dev/null || continue
    verdict=$(python3 "$here/probe.py" "$out/cycle-$cycle.png")
    [ "${verdict%% *}" = race ] && break
  done
  hack=$(pgrep -u "$(id -u)" -x quillmark | head -n 1)
  echo "cycle $cycle: $verdict after $(( $(date +%s) - start )) s (pid ${hack:-none}, nice $(ps -o ni= -p "${hack:-1}" | tr -d ' '))"
  [ "${verdict%% *}" = race ] || fail "cycle $cycle: the race with sky and road never showed ($verdict)"
  pgrep -u "$(id -u)" -x quillmark >/dev/null || fail "cycle $cycle: no Quillmark process while the race shows"
  xscreensaver-command -deactivate >/dev/null || fail "cycle $cycle: -deactivate"
  gone=0
  for _ in $(seq 1 30); do
    sleep 0.1
    if ! pgrep -u "$(id -u)" -x quillmark >/dev/null; then gone=1; break; fi
  done
  if [ "$gone" -eq 0 ]; then
    # What the process is doing, and how long it still takes, for the failure report.
    for pid in $(pgrep -u "$(id -u)" -x quillmark); do
      ps -L -o pid,tid,stat,ni,wchan:28,time,comm -p "$pid" >&2
    done
    for _ in $(seq 1 20); do
      sleep 1
      pgrep -u "$(id -u)" -x quillmark >/dev/null || { echo "gone $((_ + 3)) s after -deactivate" >&2; break; }
    done
    fail "cycle $cycle: Quillmark still running 3 s after -deactivate"
  fi
  sleep 1
done
