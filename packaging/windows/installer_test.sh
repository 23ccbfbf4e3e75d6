#!/usr/bin/env bash
# Quillmark-Setup.exe under Wine, in a private prefix with its own wineserver:
#   installer_test.sh SETUP.EXE SCR DLL DATA PREFIX WORKDIR
# A silent install (/S) puts the three files into Program Files\Quillmark with the same bytes,
# writes "Path" (REG_SZ) under HKCU\Software\Brimholt\Quillmark and the Add/Remove Programs entry,
# and leaves the current screen saver alone; /S /SCREENSAVER makes Quillmark the screen saver (the
# short path of the installed .scr). The silent uninstaller removes the files, the folder, the
# key (settings included), the entry and the screen saver value that named Quillmark. With Xvfb
# and xdotool at hand, an interactive install on a private X server as well: Return on the
# directory page, Return on the finish page, whose offer is ticked, makes Quillmark the screen saver.
set -uo pipefail
setup=$1 scr=$2 dll=$3 data=$4 prefix=$5 work=$6

fail() { echo "FAIL: $*"; exit 1; }
for tool in wine wineserver; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
[ -f "$setup" ] || fail "no installer at $setup"

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  echo "making the Wine prefix $prefix"
  timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot (see $work/wineboot.log)"
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
fi
# A private X server for the interactive install (never the caller's display).
xvfb_pid=""
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ -s "$work/display" ]; then export DISPLAY=":$(cat "$work/display")"; else kill "$xvfb_pid"; xvfb_pid=""; fi
fi
[ -n "$xvfb_pid" ] || unset DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
wineserver -p

SETTINGS='HKCU\Software\Brimholt\Quillmark'
UNINSTALL='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmark'
DESKTOP='HKCU\Control Panel\Desktop'
folder="$prefix/drive_c/Program Files/Quillmark"
OTHER_SAVER='C:\windows\system32\other.scr'

# value KEY NAME: the data of a registry value ("" when missing); type_of KEY NAME: its type.
query() { timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n'; }
value() { query "$1" "$2" | sed -E 's/^ *[^ ]+ +REG_[A-Z_]+ +//'; }
type_of() { query "$1" "$2" | awk '{print $2}'; }
key_exists() { timeout 60 wine reg query "$1" >/dev/null 2>&1; }
run() { timeout 300 wine "$@"; }
lower() { tr '[:upper:]' '[:lower:]'; }

# A clean start: nothing of an earlier run, and another saver chosen by the user.
[ -f "$folder/Uninstall.exe" ] && run "$folder/Uninstall.exe" /S '_?=C:\Program Files\Quillmark' >/dev/null 2>&1
rm -rf "$folder"
wine reg delete "$SETTINGS" /f >/dev/null 2>&1
wine reg delete "$UNINSTALL" /f >/dev/null 2>&1
wine reg add "$DESKTOP" /v SCRNSAVE.EXE /t REG_SZ /d "$OTHER_SAVER" /f >/dev/null 2>&1

bad=0
expect() { local what=$1; shift; if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; bad=1; fi; }
same() { cmp -s "$1" "$2"; }
equal() { [ "$1" = "$2" ]; }

# 1. Silent install.
run "$setup" /S
rc=$?
expect "the silent install ends with exit 0 (got $rc)" equal "$rc" 0
expect "quillmark.scr installed with the same bytes" same "$scr" "$folder/quillmark.scr"
expect "bass.dll installed with the same bytes" same "$dll" "$folder/bass.dll"
expect "data.rar installed with the same bytes" same "$data" "$folder/data.rar"
expect "the uninstaller is installed" test -f "$folder/Uninstall.exe"
expect "Path is the program folder" equal "$(value "$SETTINGS" Path)" 'C:\Program Files\Quillmark'
expect "Path is a REG_SZ" equal "$(type_of "$SETTINGS" Path)" REG_SZ
expect "Add/Remove Programs names Quillmark" equal "$(value "$UNINSTALL" DisplayName)" Quillmark
expect "its uninstaller is the installed one" equal "$(value "$UNINSTALL" UninstallString)" '"C:\Program Files\Quillmark\Uninstall.exe"'
expect "a silent install leaves the screen saver alone" equal "$(value "$DESKTOP" SCRNSAVE.EXE)" "$OTHER_SAVER"
installed_bytes=$(du -sb "$folder" | awk '{print $1}')

# 2. The user's settings live beside "Path"; a second install with /SCREENSAVER keeps them.
wine reg add "$SETTINGS" /v Volume /t REG_DWORD /d 42 /f >/dev/null 2>&1
run "$setup" /S /SCREENSAVER
rc=$?
expect "the install with /SCREENSAVER ends with exit 0 (got $rc)" equal "$rc" 0
short=$(timeout 60 winepath -s 'C:\Program Files\Quillmark\quillmark.scr' 2>/dev/null | tr -d '\r')
saver=$(value "$DESKTOP" SCRNSAVE.EXE)
echo "SCRNSAVE.EXE = $saver (short path of the .scr: $short)"
expect "the installed .scr has a short path" test -n "$short"
expect "SCRNSAVE.EXE names the installed .scr by that short path" equal "$(lower <<<"$saver")" "$(lower <<<"$short")"
expect "the short path has no long component" equal "$(grep -c ' ' <<<"$saver")" 0
expect "reinstalling keeps the user's settings" equal "$(value "$SETTINGS" Volume)" 0x2a

# 3. Silent uninstall. It copies itself away and returns at once; its copy does the work.
run "$folder/Uninstall.exe" /S
for _ in $(seq 120); do
  [ ! -e "$folder" ] && ! key_exists "$SETTINGS" && break
  sleep 0.5
done
expect "the program folder is gone" test ! -e "$folder"
expect "the settings key is gone" eval '! key_exists "$SETTINGS"'
expect "the Add/Remove Programs entry is gone" eval '! key_exists "$UNINSTALL"'
expect "Quillmark is no longer the screen saver" equal "$(value "$DESKTOP" SCRNSAVE.EXE)" ""

# 4. The uninstaller leaves another saver chosen after the install alone.
run "$setup" /S /SCREENSAVER
wine reg add "$DESKTOP" /v SCRNSAVE.EXE /t REG_SZ /d "$OTHER_SAVER" /f >/dev/null 2>&1
run "$folder/Uninstall.exe" /S
for _ in $(seq 120); do [ ! -e "$folder" ] && break; sleep 0.5; done
expect "after the second uninstall the folder is gone" test ! -e "$folder"
expect "another screen saver chosen since stays" equal "$(value "$DESKTOP" SCRNSAVE.EXE)" "$OTHER_SAVER"

# 5. Interactive: the pages answered with Return; the finish page's offer is ticked.
if [ -n "$xvfb_pid" ]; then
  wine reg delete "$DESKTOP" /v SCRNSAVE.EXE /f >/dev/null 2>&1
  run "$setup" >"$work/interactive.log" 2>&1 &
  setup_pid=$!
  window=""
  for _ in $(seq 120); do
    window=$(xdotool search --name '^Quillmark Setup' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.5
  done
  expect "the installer shows its window" test -n "$window"
  if [ -n "$window" ]; then
    sleep 1
    xdotool windowfocus --sync "$window" >/dev/null 2>&1
    xdotool key Return   # Install on the directory page
    # The finish page follows once the files are in place.
    for _ in $(seq 120); do [ -f "$folder/Uninstall.exe" ] && break; sleep 0.5; done
    sleep 2
    xdotool key Return   # Finish, with the offer ticked
  fi
  for _ in $(seq 60); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.5; done
  kill -0 "$setup_pid" 2>/dev/null && kill "$setup_pid"
  wait "$setup_pid"
  rc=$?
  expect "the interactive install ends with exit 0 (got $rc)" equal "$rc" 0
  expect "it installed the saver" same "$scr" "$folder/quillmark.scr"
  expect "its ticked offer made Quillmark the screen saver" equal "$(lower <<<"$(value "$DESKTOP" SCRNSAVE.EXE)")" "$(lower <<<"$short")"
  run "$folder/Uninstall.exe" /S
  for _ in $(seq 120); do [ ! -e "$folder" ] && break; sleep 0.5; done
  expect "and the uninstaller took it away" test ! -e "$folder"
else
  echo "no Xvfb or xdotool: the interactive install is not tried"
fi

echo "installer size: $(stat -c %s "$setup") bytes; installed folder: ${installed_bytes} bytes"
[ $bad -eq 0 ] || fail "installer checks"
echo "installer checks passed"
