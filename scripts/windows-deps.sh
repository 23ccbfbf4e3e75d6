#!/usr/bin/env bash
# Cross-builds the libraries Debian has no mingw build of (libjpeg-turbo, libogg, libvorbis) from
# Debian's own source packages, as static libraries, into one prefix. Cached: a prefix that is
# complete for these source versions is reused as it is. Prints the prefix on its last line.
# Needs the mingw-w64 compilers (scripts/install-deps.sh --windows) and root for the deb-src list.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
CACHE=${QM_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmark/windows-deps}
HOST=x86_64-w64-mingw32
PACKAGES=(libjpeg-turbo libogg libvorbis)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

log() { echo "windows-deps: $*" >&2; }

# Source packages come from the same Debian release as the machine's binary packages.
ensure_deb_src() {
  if apt-get source --print-uris -qq libogg >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/quillmark-src.sources
  log "adding Debian's source lists ($list)"
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  $SUDO tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $SUDO apt-get update -qq
}

# The source version apt would fetch now, e.g. "libogg_1.3.5-3".
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk -v p="$1" '/^Package:/ {ok = ($2 == p)} ok && /^Version:/ {print p "_" $2; exit}'
}

ensure_deb_src
key=""
for p in "${PACKAGES[@]}"; do key+="$(source_version "$p") "; done
PREFIX="$CACHE/prefix"
if [ -f "$PREFIX/.complete" ] && [ "$(cat "$PREFIX/.complete")" = "$key" ]; then
  log "cached: $key"
  echo "$PREFIX"
  exit 0
fi

rm -rf "$CACHE/src" "$PREFIX"
mkdir -p "$CACHE/src" "$PREFIX"
cd "$CACHE/src"
log "fetching sources: $key"
apt-get source -qq "${PACKAGES[@]}" >/dev/null 2>&1 || apt-get source "${PACKAGES[@]}"
jobs=$(nproc)

log "building libjpeg-turbo"
src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
cmake -S "$src" -B build-jpeg -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
cmake --build build-jpeg -j"$jobs" >/dev/null
cmake --install build-jpeg >/dev/null

for lib in libogg libvorbis; do
  log "building $lib"
  src=$(find . -maxdepth 1 -type d -name "$lib-*" | head -n 1)
  (cd "$src" && CC=$HOST-gcc-posix PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig" PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" \
     ./configure -q --host=$HOST --prefix="$PREFIX" --disable-shared --enable-static \
       $([ "$lib" = libvorbis ] && echo --with-ogg="$PREFIX") >/dev/null &&
   make -s -j"$jobs" >/dev/null 2>&1 && make -s install >/dev/null)
done

echo "$key" > "$PREFIX/.complete"
log "done: $PREFIX"
echo "$PREFIX"
