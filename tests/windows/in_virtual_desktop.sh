#!/usr/bin/env bash
# Runs a GoogleTest program inside a Wine virtual desktop of 1024 x 768, which offers the display
# modes plain Xvfb lacks. The desktop's launcher does not pass the program's exit code on, so the
# program's own report decides: passed only when it says PASSED and nothing FAILED.
set -u
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "needs DISPLAY and WINEPREFIX (run through scripts/build-windows.sh)"; exit 77
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
wine explorer /desktop=quillmark-test,1024x768 "$@" >"$out" 2>&1
cat "$out"
grep -q '\[  PASSED  \]' "$out" && ! grep -q '\[  FAILED  \]' "$out"
