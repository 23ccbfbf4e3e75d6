# Sourced by the Wine sound tests (audio/module/wine_test/wine_audio_test.sh and
# tests/windows/saver_run_test.sh): a private PulseAudio with one null sink "qmnull", reached
# through PULSE_SERVER, recordings of the sink's monitor with parec, and their analysis.
# The caller defines fail MESSAGE and sets work to an absolute scratch folder; it calls
# stop_null_sink when it ends.

pulse_pid=""
recording_pid=""
PULSE_TEST_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Starts the server with its socket in $work/pulse-run and exports PULSE_SERVER; nothing of the
# machine's own sound setup is used, and processes started from here on play into the sink.
start_null_sink() {
  local tool
  for tool in pulseaudio pactl parec sox; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
  mkdir -p "$work/pulse-home" "$work/pulse-run"
  chmod 700 "$work/pulse-run"
  local socket="$work/pulse-run/native"
  HOME="$work/pulse-home" XDG_RUNTIME_DIR="$work/pulse-run" PULSE_RUNTIME_PATH="$work/pulse-run/pulse" \
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
      --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
      --load="module-null-sink sink_name=qmnull rate=44100 channels=2" \
      --log-target=file:"$work/pulseaudio.log" >"$work/pulseaudio.out" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$socket"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pulse_pid" 2>/dev/null || fail "pulseaudio did not start (see $work/pulseaudio.log)"
    sleep 0.1
  done
  fail "pulseaudio does not answer"
}

stop_null_sink() {
  stop_recording
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  fi
  pulse_pid=""
}

# PULSE_SERVER pointing at a socket nobody listens on: a program then finds no audio server at all.
no_audio_server() {
  export PULSE_SERVER="unix:$work/no-server-here"
}

# start_recording WAV: parec records the sink's monitor (44.1 kHz stereo) into WAV; returns once
# data arrives, so what plays from then on is in the file.
start_recording() {
  rm -f "$1"
  parec -d qmnull.monitor --file-format=wav --rate=44100 --channels=2 --latency-msec=50 "$1" &
  recording_pid=$!
  for _ in $(seq 50); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt 8192 ] && return 0
    sleep 0.1
  done
}

stop_recording() {
  if [ -n "$recording_pid" ]; then
    kill "$recording_pid" 2>/dev/null
    wait "$recording_pid" 2>/dev/null
  fi
  recording_pid=""
}

# recording_figures WAV: analyse_recording.awk's figures of the recording ("stretch pitch
# rms_left rms_right": its longest stretch without a gap in seconds, then pitch and levels over it).
recording_figures() {
  sox "$1" -t dat - 2>/dev/null | awk -f "$PULSE_TEST_DIR/analyse_recording.awk"
}
