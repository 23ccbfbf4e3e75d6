#!/usr/bin/env bash
# End-to-end runs of quillmark.scr under Wine on the X server of scripts/build-windows.sh:
#   race          /s draws the race (a screenshot: a bright, many-coloured, moving picture, not the
#                 black loading screen) and a key ends it with exit code 0
#   click         the same, ended by a left click
#   mouse-travel  with "MouseExit" on, moving the mouse far ends it
#   missing-data  "Path" without data.rar: exactly one message box, dismissed with Return, then
#                 exit code 0 and no window left
# Usage: saver_run_test.sh CASE QUILLMARK.SCR DATA.RAR BASS.DLL [SCREENSHOT-FOLDER]
# The run's "Path" is a scratch folder holding data.rar and the given audio module.
set -u
case=$1 scr=$2 data=$3 module=$4 shots=${5:-}
KEY='HKCU\Software\Brimholt\Quillmark'
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "needs DISPLAY and WINEPREFIX (run through scripts/build-windows.sh)"; exit 77
fi
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wine reg delete "$KEY" /f >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case): $*"; exit 1; }

wine reg delete "$KEY" /f >/dev/null 2>&1
mkdir -p "$work/path"
if [ "$case" != missing-data ]; then
  cp "$data" "$work/path/data.rar"
  cp "$module" "$work/path/bass.dll"
fi
wine reg add "$KEY" /v Path /t REG_SZ /d "$(winepath -w "$work/path")" /f >/dev/null ||
  fail "cannot write Path"
[ "$case" = mouse-travel ] && wine reg add "$KEY" /v MouseExit /t REG_DWORD /d 1 /f >/dev/null

wine "$scr" /s >"$work/out.txt" 2>&1 &
pid=$!

# Sets status to the saver's exit code when it ends within $1 seconds, else to "running".
status=running
ended_within() {
  local tenths=$(($1 * 10))
  for ((i = 0; i <= tenths; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; status=$?; pid=""; return
    fi
    [ "$tenths" -gt 0 ] && sleep 0.1
  done
  status=running
}

# The race is on once the screen is bright and many-coloured and changes from one shot to the next.
race_shown() {
  import -window root "$work/a.png" 2>/dev/null || return 1
  read -r colours mean < <(convert "$work/a.png" -format "%k %[fx:mean]" info:)
  awk -v c="$colours" -v m="$mean" 'BEGIN { exit !(c > 10000 && m > 0.08) }' || return 1
  sleep 1
  import -window root "$work/b.png" 2>/dev/null || return 1
  changed=$(compare -metric AE -fuzz 2% "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
  [ "${changed%.*}" -gt 5000 ] 2>/dev/null
}

if [ "$case" = missing-data ]; then
  box=""
  for _ in $(seq 300); do
    box=$(xdotool search --name '^Quillmark$' 2>/dev/null | head -n 1)
    [ -n "$box" ] && break
    ended_within 0
    [ "$status" != running ] && fail "ended without a message box"
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box within 30 s"
  sleep 1
  boxes=$(xdotool search --name '^Quillmark$' 2>/dev/null | wc -l)
  [ "$boxes" -eq 1 ] || fail "$boxes windows titled Quillmark, expected the one box"
  xdotool windowfocus "$box" 2>/dev/null
  xdotool key --window "$box" Return
  ended_within 20
  [ "$status" = 0 ] || fail "exit status $status after the box was dismissed"
  left=$(xdotool search --name '^Quillmark$' 2>/dev/null | wc -l)
  [ "$left" -eq 0 ] || fail "$left windows left after the end"
  echo "one message box, dismissed, exit code 0"
  exit 0
fi

shown=no
for _ in $(seq 120); do
  ended_within 0
  [ "$status" != running ] && fail "ended ($status) before the race was shown: $(cat "$work/out.txt")"
  if race_shown; then shown=yes; break; fi
  sleep 0.5
done
[ "$shown" = yes ] || fail "no race picture within the time"
[ -n "$shots" ] && mkdir -p "$shots" && cp "$work/b.png" "$shots/saver-$case.png"
echo "race drawn: $(convert "$work/b.png" -format '%k colours, mean %[fx:mean]' info:)"

case $case in
  race) xdotool key space ;;
  click) xdotool click 1 ;;
  mouse-travel) xdotool mousemove_relative -- 300 200; sleep 0.3; xdotool mousemove_relative -- -300 -200 ;;
  *) fail "unknown case" ;;
esac
ended_within 20
[ "$status" = 0 ] || fail "exit status $status after the input (expected 0 within 20 s)"
echo "ended with exit code 0"
