#!/usr/bin/env bash
# Builds Quillmark (the build makes the built-in default artwork, data.rar, beside the binaries)
# and starts the saver full-screen. Extra arguments replace the default "/s".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
[ $# -eq 0 ] && set -- /s
exec "$BUILD/bin/quillmark" "$@"
