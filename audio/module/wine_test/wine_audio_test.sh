#!/usr/bin/env bash
# bass.dll under Wine, in a private prefix with its own wineserver:
#   wine_audio_test.sh exports|no-device|sound|bench PROBE.EXE BASS.DLL PREFIX WORKDIR
# exports    the DLL exports the 15 entry points and nothing else
# no-device  with no audio server at all, BASS_Init fails cleanly, every later call fails, and the
#            program ends normally (no crash, no hang)
# sound      a private PulseAudio with a null sink: the contract checks on a real device, then a
#            441 Hz tone played as the saver plays its engines, recorded from the sink's monitor
#            with parec and measured with sox: pitch follows the rate, level the channel volume
#            and the output level, distance and side the 3D position; the music's way (plain
#            looping sample) too.
# bench      the engine updates of one frame (18 cars) timed on the null sink
set -uo pipefail
phase=$1 probe=$2 dll=$3 prefix=$4 work=$5

fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/pulse_null_sink.sh"
for tool in wine wineserver; do command -v "$tool" >/dev/null || fail "$tool is missing"; done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Sound needs no display; nothing of these runs shows up on the caller's X server.
unset DISPLAY
winpath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

# The prefix is made once and kept in the build folder; Wine's audio goes through PulseAudio only,
# so "no server" means no device here whatever the machine has, and crashes never open a dialog.
if [ ! -f "$prefix/system.reg" ]; then
  echo "making the Wine prefix $prefix"
  timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot (see $work/wineboot.log)"
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d pulse /f >/dev/null 2>&1
fi
cleanup() {
  wineserver -k >/dev/null 2>&1
  stop_null_sink
}
trap cleanup EXIT
wineserver -p

# Runs the probe under Wine with a time limit; its exit code is the probe's.
probe() {
  timeout 120 wine "$probe" "$@"
}

# A private PulseAudio with one null sink (pulse_null_sink.sh) and the tone: one second of
# 441 Hz at 22050 Hz, mono, whole cycles so the loop joins cleanly.
start_pulse() {
  start_null_sink
  sox -n -r 22050 -c 1 "$work/tone.ogg" synth 1 sine 441 vol 0.5 || fail "sox cannot write OGG"
  TONE=$(winpath "$work/tone.ogg")
}

DLL=$(winpath "$dll")
case "$phase" in
exports)
  probe exports "$DLL" || fail "exports"
  echo "bass.dll exports exactly the 15 entry points"
  ;;

no-device)
  no_audio_server
  probe no-device "$DLL"
  rc=$?
  [ $rc -eq 124 ] && fail "the probe hung without an audio server"
  [ $rc -eq 0 ] || fail "no-device checks (exit $rc)"
  ;;

sound)
  start_pulse
  probe contract "$DLL" "$TONE" || fail "contract checks on the null sink"

  # record CASE: plays the case for 4 s while parec records the sink's monitor; the analysis
  # (analyse_recording.awk) writes "stretch pitch rms_left rms_right" of its longest gapless
  # stretch of tone to CASE.result. Under load Wine's mixer sometimes falls behind and the sink
  # plays a gap, or the recording starts late: a take without 0.8 s of gapless tone is tried again.
  record() {
    local case=$1 wav="$work/$1.wav" take result
    for take in 1 2 3 4 5 6; do
      start_recording "$wav"
      probe play "$DLL" "$TONE" "$case" 4000 >"$work/$case.log" 2>&1
      local rc=$?
      sleep 0.5
      stop_recording
      [ $rc -eq 0 ] || fail "playing $case (exit $rc): $(cat "$work/$case.log")"
      result=$(recording_figures "$wav")
      if awk -v s="${result%% *}" 'BEGIN {exit !(s >= 0.8)}'; then
        echo "$result" >"$work/$case.result"
        return 0
      fi
      echo "take $take of $case: ${result%% *} s of gapless tone, again"
    done
    fail "no usable recording of $case in 6 takes"
  }
  # near A B TOLERANCE: |A - B| <= TOLERANCE * B
  near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(d <= t * b)}'; }
  above() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }

  declare -A rms_left rms_right freq
  for case in base rate quiet master far right left music; do
    record "$case"
    read -r stretch freq[$case] rms_left[$case] rms_right[$case] <"$work/$case.result"
    printf '%-7s %4s s of tone, pitch %5s Hz, RMS left %s right %s\n' "$case" "$stretch" \
      "${freq[$case]}" "${rms_left[$case]}" "${rms_right[$case]}"
  done

  bad=0
  expect() { if "$@"; then :; else echo "FAILED: ${what}"; bad=1; fi; }
  what="the tone is heard (RMS > 0.05)"; expect above "${rms_left[base]}" 0.05
  what="the tone is heard at 441 Hz"; expect near "${freq[base]}" 441 0.01
  what="straight ahead it is centred"; expect near "${rms_right[base]}" "${rms_left[base]}" 0.25
  what="twice the rate is heard at 882 Hz"; expect near "${freq[rate]}" 882 0.01
  what="channel volume 25 gives a quarter of the level"; expect near "${rms_left[quiet]}" "$(awk -v b="${rms_left[base]}" 'BEGIN {print b / 4}')" 0.2
  what="output level 50 gives half the level"; expect near "${rms_left[master]}" "$(awk -v b="${rms_left[base]}" 'BEGIN {print b / 2}')" 0.2
  what="4 m away at the saver's distance factor gives a quarter of the level"; expect near "${rms_left[far]}" "$(awk -v b="${rms_left[base]}" 'BEGIN {print b / 4}')" 0.2
  what="a source to the right is louder on the right"; expect above "${rms_right[right]}" "$(awk -v b="${rms_left[right]}" 'BEGIN {print 3 * b}')"
  what="a source to the left is louder on the left"; expect above "${rms_left[left]}" "$(awk -v b="${rms_right[left]}" 'BEGIN {print 3 * b}')"
  what="the music's plain looping sample is heard at 441 Hz"; expect near "${freq[music]}" 441 0.01
  what="the music is centred"; expect near "${rms_right[music]}" "${rms_left[music]}" 0.25
  [ $bad -eq 0 ] || fail "sound checks (recordings in $work)"
  echo "sound checks passed"
  ;;
bench)
  start_pulse
  probe bench "$DLL" "$TONE" || fail "bench"
  ;;

*)
  fail "unknown phase $phase"
  ;;
esac
exit 0
