#!/usr/bin/env bash
# Cross-builds Quillmark for 64-bit Windows and runs its tests under Wine on a private X server.
# Leaves build-windows/bin/quillmark.scr, data.rar (made by the Linux generator: the same bytes),
# bass.dll and the installer when their builds are present. Arguments go to ctest, e.g.
# `bash scripts/build-windows.sh -R saver`. QM_WINDOWS_TESTS=0 builds without running the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD_WINDOWS:-build-windows}
HOST_BUILD=${QM_HOST_BUILD:-${BUILD_LINUX:-build}}
log() { echo "build-windows: $*" >&2; }

bash scripts/install-deps.sh --windows
PREFIX=$(bash scripts/windows-deps.sh | tail -n 1)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The Linux tools that run at build time: the artwork generator, the picture embedder and the
# dialog resource writer.
if [ ! -f "$HOST_BUILD/CMakeCache.txt" ]; then
  log "configuring the Linux build in $HOST_BUILD for its tools"
  cmake -S . -B "$HOST_BUILD" "${launcher[@]}" >/dev/null
fi
cmake --build "$HOST_BUILD" -j"$(nproc)" --target quillmark-mkdata qm-embed-pictures qm-dialog-rc >/dev/null
HOST_BUILD=$(cd "$HOST_BUILD" && pwd)

cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DQM_WINDOWS_DEPS="$PREFIX" -DQM_HOST_BUILD="$HOST_BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DQM_BUILD_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
log "built: $(cd "$BUILD/bin" && ls | tr '\n' ' ')"
[ "${QM_WINDOWS_TESTS:-1}" = 0 ] && exit 0

# A private Wine prefix and X server for the tests; Mesa's llvmpipe draws behind Wine's opengl32.
export WINEPREFIX=$ROOT/$BUILD/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LIBGL_ALWAYS_SOFTWARE=1
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp +extension GLX 3>"$displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$displayfile")
rm -f "$displayfile"
log "X server on $DISPLAY"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi
# A crash must end the test, not wait in a dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Sound goes through PulseAudio only (the sound tests start their own server; without one there is
# no device, whatever else the machine has).
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d pulse /f >/dev/null 2>&1
# One persistent server, warmed up once, saves seconds on every test (after the one the commands
# above started has gone: -p only works while no server runs).
wineserver -w
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true

cd "$BUILD"
# Every test but the benchmarks, or what the arguments ask for (e.g. -L benchmark -V).
if [ $# -gt 0 ]; then ctest --output-on-failure "$@"; else ctest --output-on-failure -LE benchmark; fi
