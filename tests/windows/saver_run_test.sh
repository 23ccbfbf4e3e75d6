#!/usr/bin/env bash
# End-to-end runs of quillmark.scr under Wine on the X server of scripts/build-windows.sh:
#   race          /s draws the race (a screenshot: a bright, many-coloured, moving picture, not the
#                 black loading screen) and a key ends it with exit code 0
#   click         the same, ended by a left click
#   mouse-travel  with "MouseExit" on, moving the mouse far ends it
#   missing-data  "Path" without data.rar: exactly one message box, dismissed with Return, then
#                 exit code 0 and no window left
#   sound         with the real bass.dll and a private PulseAudio null sink as Wine's device: while
#                 the race runs, the sink's monitor, recorded with parec, holds the music and the
#                 engines (the music loud, and a side signal that only the positional engines
#                 make, in their low band); a key ends it with exit code 0 (the module stopped
#                 and freed: no crash in Wine's teardown)
#   sound-music   the same with "EnableSFX" off: the music alone, centred and within its band
#   no-audio-server  the real bass.dll with no audio server at all: the race is drawn and a key
#                 ends it with exit code 0
# Usage: saver_run_test.sh CASE QUILLMARK.SCR DATA.RAR BASS.DLL [SCREENSHOT-FOLDER]
# The run's "Path" is a scratch folder holding data.rar and the given audio module.
set -u
case=$1 scr=$2 data=$3 module=$4 shots=${5:-}
. "$(dirname "$0")/../../audio/module/wine_test/pulse_null_sink.sh"
KEY='HKCU\Software\Brimholt\Quillmark'
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "needs DISPLAY and WINEPREFIX (run through scripts/build-windows.sh)"; exit 77
fi
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  stop_null_sink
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
[ "$case" = sound-music ] && wine reg add "$KEY" /v EnableSFX /t REG_DWORD /d 0 /f >/dev/null
case $case in
  sound | sound-music) start_null_sink ;;
  no-audio-server) no_audio_server ;;
esac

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

# The sink's monitor while the race runs: takes of 4 s until one holds 2.5 s of sound without a gap
# (now and then the recording starts late or Wine's mixer falls behind under load). Then levels
# of the take: RMS of the mid (L+R)/2 and of the side (L-R)/2. The music is a plain, centred
# sample: it makes no side at all, and it was sampled at 22,050 Hz, so nothing of it lies above
# 11 kHz. The engines are placed around the camera: they make the side, and their exhaust and
# body resonances (150 Hz to 2.3 kHz, tools/mkdata/sound_artwork.cpp) put nearly all of it below
# 2 kHz. Figures of a run (the null sink is exactly 0 when nothing plays): mid 0.15 with or
# without the engines, side 0.005 with them and 0 without.
rms() { sox "$1" -n "${@:2}" stat 2>&1 | awk '/^RMS +amplitude/ {print $3}'; }
if [ "$case" = sound ] || [ "$case" = sound-music ]; then
  wav="$work/$case.wav" heard=no
  for take in 1 2 3 4 5 6; do
    ended_within 0
    [ "$status" != running ] && fail "ended ($status) while recording: $(cat "$work/out.txt")"
    start_recording "$wav"
    sleep 4
    stop_recording
    stretch=$(recording_figures "$wav" | cut -d' ' -f1)
    if awk -v s="$stretch" 'BEGIN {exit !(s >= 2.5)}'; then heard=yes; break; fi
    echo "take $take: ${stretch:-0} s of sound without a gap, again"
  done
  [ "$heard" = yes ] || fail "no take with 2.5 s of sound in 6"
  mid=$(rms "$wav" trim 0.3 3.5 remix 1v0.5,2v0.5)
  side=$(rms "$wav" trim 0.3 3.5 remix 1v0.5,2v-0.5)
  side_low=$(rms "$wav" trim 0.3 3.5 remix 1v0.5,2v-0.5 sinc -2000)
  high=$(rms "$wav" trim 0.3 3.5 remix 1v0.5,2v0.5 sinc 11500-20000)
  echo "recorded: ${stretch} s of sound; RMS mid $mid, side $side (below 2 kHz $side_low), mid above 11.5 kHz $high"
  [ -n "$shots" ] && cp "$wav" "$shots/saver-$case.wav"
  at_least() { awk -v a="$1" -v b="$2" -v f="${3:-1}" 'BEGIN {exit !(a + 0 >= f * b)}'; }
  at_least "$mid" 0.05 || fail "the music is not heard (mid RMS $mid)"
  if [ "$case" = sound ]; then
    at_least "$side" 0.001 || fail "the engines are not heard (side RMS $side)"
    at_least "$side_low" "$side" 0.9 || fail "the side is not engine sound (below 2 kHz: $side_low of $side)"
  else
    at_least 0.0002 "$side" || fail "the music alone is not centred (side RMS $side)"
    at_least "$mid" "$high" 50 || fail "sound above the music's band (RMS $high above 11.5 kHz)"
  fi
fi

case $case in
  race | sound | sound-music | no-audio-server) xdotool key space ;;
  click) xdotool click 1 ;;
  mouse-travel) xdotool mousemove_relative -- 300 200; sleep 0.3; xdotool mousemove_relative -- -300 -200 ;;
  *) fail "unknown case" ;;
esac
ended_within 20
[ "$status" = 0 ] || fail "exit status $status after the input (expected 0 within 20 s): $(cat "$work/out.txt")"
grep -q "Unhandled exception" "$work/out.txt" && fail "a crash: $(cat "$work/out.txt")"
echo "ended with exit code 0"
