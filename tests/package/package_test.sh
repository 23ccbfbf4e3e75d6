#!/usr/bin/env bash
# The Debian package as a user meets it: scripts/package.sh builds quillmark_*.deb and lintian finds
# no error in it; `apt-get install ./quillmark_*.deb` puts every part where it belongs; for an
# ordinary user (made for the test when there is none to borrow), the real XScreenSaver daemon
# under Xvfb, with Quillmark in that user's programs list, draws the race on -activate and leaves
# no Quillmark process 3 s after -deactivate, five times in a row (xscreensaver_cycles.sh); then
# `apt-get remove --purge` leaves nothing of the package behind.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR. Needs root; exits 77 (skipped) without it.
set -u
src=$1
build=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a Debian package needs root"
  exit 77
fi
# One run at a time on a machine: the package and the test user are machine-wide.
exec 9>/tmp/quillmark-package-test.lock
flock -w 900 9 || { echo "FAIL: another package test holds the lock" >&2; exit 1; }

user=qmsaver
work=$(mktemp -d /tmp/qm-package.XXXXXX)
chmod 755 "$work"
made_user=0
installed=0
export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -q -o DPkg::Lock::Timeout=300)
cleanup() {
  [ "$installed" -eq 1 ] && apt-get remove --purge "${apt_options[@]}" quillmark >/dev/null 2>&1
  [ "$made_user" -eq 1 ] && userdel -r "$user" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "building the package"
BUILD=$build OUT=$work/out bash "$src/scripts/package.sh" >"$work/package.out" 2>"$work/package.err" ||
  { cat "$work/package.err" "$work/package.out" >&2; fail "scripts/package.sh"; }
deb=$(tail -n 1 "$work/package.out")
[ -f "$deb" ] || fail "no package: $deb"
case "$(basename "$deb")" in quillmark_*_amd64.deb) ;; *) fail "package name $(basename "$deb")" ;; esac
cat "$work/out/lintian.log"
grep -q '^E: ' "$work/out/lintian.log" && fail "lintian reports errors"

step "control fields"
dpkg-deb -f "$deb" Package Version Architecture Depends Description | tee "$work/control"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed from the binaries: the program's and the audio module's libraries, with versions.
for lib in libc6 libsdl2 libgtk-3-0 libopenal1 libjpeg62-turbo libvorbisfile3; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q '(>= ' <<<"$depends" || fail "Depends carries no versions: $depends"

step "installing"
if dpkg-query -W -f='${Status}' quillmark 2>/dev/null | grep -q 'install ok installed'; then
  apt-get remove --purge "${apt_options[@]}" quillmark >/dev/null || fail "removing an earlier install"
fi
(cd "$(dirname "$deb")" && apt-get install "${apt_options[@]}" "./$(basename "$deb")") >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install"; }
installed=1
dpkg -L quillmark >"$work/files"
for f in /usr/lib/quillmark/quillmark /usr/lib/quillmark/bass.so /usr/lib/quillmark/data.rar \
         /usr/bin/quillmark /usr/libexec/xscreensaver/quillmark /usr/share/xscreensaver/config/quillmark.xml \
         /usr/share/man/man6/quillmark.6.gz /usr/share/applications/quillmark-configuration.desktop \
         /usr/share/icons/hicolor/48x48/apps/quillmark.png /usr/share/icons/hicolor/256x256/apps/quillmark.png \
         /usr/share/doc/quillmark/copyright /usr/share/doc/quillmark/changelog.Debian.gz; do
  grep -qx "$f" "$work/files" || fail "$f is not in the package"
  [ -e "$f" ] || fail "$f is not installed"
done
for link in /usr/bin/quillmark /usr/libexec/xscreensaver/quillmark; do
  [ "$(readlink -f "$link")" = /usr/lib/quillmark/quillmark ] || fail "$link does not lead to the program"
done
grep -q '^/usr/local' "$work/files" && fail "files under /usr/local"
grep -q '^/usr/lib/xscreensaver' "$work/files" && fail "files in the old hack folder"
man -w quillmark >/dev/null 2>&1 || [ ! -x /usr/bin/man ] || fail "man does not find the manual page"
quillmark --help | grep -q -- '-window-id ID' || fail "quillmark --help from the PATH"

step "XScreenSaver for an ordinary user"
if ! id "$user" >/dev/null 2>&1; then
  useradd -m -s /bin/bash "$user" || fail "useradd"
  made_user=1
fi
home=$(getent passwd "$user" | cut -d: -f6)
[ -d "$home" ] || fail "no home for $user"
cp "$src/tests/package/xscreensaver_cycles.sh" "$src/tests/package/probe.py" "$work/"
mkdir -p "$work/user"
chown "$user" "$work/user"
# The programs list with Quillmark alone, as README says to add it; no fading, locking or splash.
# Hacks run at nice 10 by default: on an idle desktop that costs nothing, but beside a parallel
# test suite the hack would be starved for minutes, so here it runs at the suite's priority.
cat >"$home/.xscreensaver" <<'XSS'
nice:	0
timeout:	1:00:00
cycle:	0
lock:	False
fade:	False
unfade:	False
splash:	False
dpmsEnabled:	False
mode:	one
selected:	0
programs:								      \
  GL:	quillmark -root						    \n\
XSS
chown "$user" "$home/.xscreensaver"
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
  LIBGL_ALWAYS_SOFTWARE=1 timeout 600 \
  xvfb-run -a -s "-screen 0 640x480x24 +extension GLX +render -noreset" \
  bash "$work/xscreensaver_cycles.sh" "$work/user" 5
status=$?
# QM_PACKAGE_TEST_PICTURES=dir keeps the screenshots of the cycles for a look.
[ -n "${QM_PACKAGE_TEST_PICTURES:-}" ] && mkdir -p "$QM_PACKAGE_TEST_PICTURES" &&
  cp "$work"/user/*.png "$work/user/xscreensaver.log" "$QM_PACKAGE_TEST_PICTURES/" 2>/dev/null
[ "$status" -eq 0 ] || { tail -n 40 "$work/user/xscreensaver.log" >&2; fail "XScreenSaver cycles (status $status)"; }
pgrep -u "$user" -x quillmark >/dev/null && fail "a Quillmark process outlived the daemon"

step "removing"
apt-get remove --purge "${apt_options[@]}" quillmark >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove --purge"; }
installed=0
dpkg-query -W -f='${Status}' quillmark 2>/dev/null | grep -q 'installed' && fail "quillmark still known to dpkg"
left=0
while read -r f; do
  # Folders the system shares (/usr, /usr/share/...) stay; everything of the package's own goes.
  if [ -e "$f" ] || [ -L "$f" ]; then
    if [ -d "$f" ] && [ ! -L "$f" ]; then
      case "$f" in /usr/lib/quillmark | /usr/share/doc/quillmark) echo "left: $f" >&2; left=1 ;; esac
    else
      echo "left: $f" >&2
      left=1
    fi
  fi
done <"$work/files"
[ "$left" -eq 0 ] || fail "files left after remove --purge"
echo "package built, installed, run by XScreenSaver 5 times and removed without a trace"
