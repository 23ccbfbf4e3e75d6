#!/usr/bin/env bash
# Benchmark: the saver full-screen at 1024 x 768 on the default artwork, quillmark.scr under Wine
# against the Linux program on the same X server (Mesa llvmpipe behind both): time from the
# start of the process to the loading picture and to the first scene frame, and the frame time
# over 15 s of the race (median and 95th percentile), from the swap times the program logs with
# QM_SWAP_LOG. Median of 3 runs each. Sound: the Windows run has the silent stand-in module, the
# Linux run its real module with no sound device behind it.
# Usage: saver_bench.sh QUILLMARK.SCR LINUX-QUILLMARK DATA.RAR BASS.DLL BASS.SO
set -u
scr=$1 linux=$2 data=$3 dll=$4 so=$5
KEY='HKCU\Software\Brimholt\Quillmark'
RUNS=${QM_BENCH_RUNS:-3}
SECONDS_OF_RACE=15
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "needs DISPLAY and WINEPREFIX (run through scripts/build-windows.sh)"; exit 77
fi
work=$(mktemp -d)
trap 'wine reg delete "$KEY" /f >/dev/null 2>&1; rm -rf "$work"' EXIT
mkdir -p "$work/path" "$work/config/Brimholt"
cp "$data" "$work/path/data.rar"
cp "$dll" "$work/path/bass.dll"
cp "$so" "$work/path/bass.so"
wine reg delete "$KEY" /f >/dev/null 2>&1
wine reg add "$KEY" /v Path /t REG_SZ /d "$(winepath -w "$work/path")" /f >/dev/null
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]\n"Path"="%s"\n' \
  "$work/path" > "$work/config/Brimholt/Quillmark.reg"

now_us() { echo $(($(date +%s%N) / 1000)); }

# One run: prints "loading_ms scene_ms median_frame_ms p95_frame_ms frames".
run_once() {
  local log=$work/swaps.txt start pid
  rm -f "$log"
  start=$(now_us)
  if [ "$1" = windows ]; then
    QM_SWAP_LOG=$(winepath -w "$log") wine "$scr" /s >/dev/null 2>&1 &
  else
    QM_SWAP_LOG=$log XDG_CONFIG_HOME=$work/config "$linux" /s >/dev/null 2>&1 &
  fi
  pid=$!
  for _ in $(seq 600); do
    [ -f "$log" ] && [ "$(wc -l < "$log")" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep "$SECONDS_OF_RACE"
  xdotool key space
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  [ -f "$log" ] || { echo "- - - - 0"; return; }
  # Frame times from the eighth swap on (the first frames warm the caches), sorted.
  awk 'NR >= 8 { print ($1 - last) / 1000 } { last = $1 }' "$log" | sort -n > "$work/frames.txt"
  awk -v start="$start" 'NR == 1 { a = $1 } NR == 2 { b = $1 } END { printf "%.0f %.0f ", (a - start) / 1000, (b - start) / 1000 }' "$log"
  awk -v total="$(wc -l < "$log")" '{ d[NR] = $1 }
    END { if (NR < 5) { print "- - " total; exit }
          printf "%.1f %.1f %d\n", d[int((NR + 1) / 2)], d[int(NR * 0.95 + 0.5)], total }' "$work/frames.txt"
}

median_of() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for system in linux windows; do
  : > "$work/$system.txt"
  for _ in $(seq "$RUNS"); do run_once "$system" >> "$work/$system.txt"; done
done
printf '%-28s %14s %14s\n' "1024 x 768, median of $RUNS" "Linux" "Windows/Wine"
for column in 1 2 3 4; do
  case $column in
    1) name="start to loading picture ms" ;;
    2) name="start to first frame ms" ;;
    3) name="frame time median ms" ;;
    4) name="frame time p95 ms" ;;
  esac
  l=$(cut -d' ' -f$column "$work/linux.txt" | median_of)
  w=$(cut -d' ' -f$column "$work/windows.txt" | median_of)
  printf '%-28s %14s %14s\n' "$name" "$l" "$w"
done
echo "runs (loading, first frame, median, p95, frames):"
sed 's/^/  linux   /' "$work/linux.txt"
sed 's/^/  windows /' "$work/windows.txt"
