#!/usr/bin/env bash
# Runs a command with a private PulseAudio null sink as Wine's audio device (PULSE_SERVER set),
# then stops the server; the command's exit code is the script's.
#   with_null_sink.sh COMMAND [ARGUMENT...]
set -u
work=$(mktemp -d)
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/../../audio/module/wine_test/pulse_null_sink.sh"
cleanup() {
  stop_null_sink
  rm -rf "$work"
}
trap cleanup EXIT
start_null_sink
"$@"
