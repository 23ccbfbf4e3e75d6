#!/usr/bin/env bash
# Builds the Debian package quillmark_VERSION_amd64.deb (prefix /usr) from the CMake install
# rules with CPack, into $BUILD/package/ (OUT=dir overrides), and checks it with lintian when
# lintian is there: any error fails. Prints the package's path on the last line.
# Uses the build folder as it is configured (BUILD, default build), configuring one when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
OUT=${OUT:-$BUILD/package}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$BUILD" -DQM_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD" --target quillmark qm_audio_module quillmark-data quillmark-package-files -j"$(nproc)" >/dev/null
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
rm -f "$OUT"/quillmark_*.deb
(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log" >&2; exit 1; }
rm -rf "$OUT/_CPack_Packages"
deb=$(ls "$OUT"/quillmark_*_amd64.deb)
if command -v lintian >/dev/null; then
  # Tags shown as E: fail; warnings and notes are printed for the reader.
  { lintian --tag-display-limit 0 "$deb" 2>&1 || true; } | grep -v "root privileges" | tee "$OUT/lintian.log" >&2 || true
  if grep -q '^E: ' "$OUT/lintian.log"; then
    echo "lintian reports errors on $deb" >&2
    exit 1
  fi
fi
echo "$deb"
