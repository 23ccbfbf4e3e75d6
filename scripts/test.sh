#!/usr/bin/env bash
# Builds Quillmark with its tests and runs the quick and fuzz-smoke suites with CTest, then the
# Windows cross-build and its tests under Wine (scripts/build-windows.sh; QM_SKIP_WINDOWS=1 leaves
# that out). Installs the Debian packages it needs first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
BUILD=${BUILD:-build}
# A compiler cache, when the machine has one, makes rebuilds in other checkouts cheap.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -DQM_BUILD_TESTS=ON -DQM_BUILD_FUZZERS=ON "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" -LE benchmark "$@")
if [ "${QM_SKIP_WINDOWS:-0}" != 1 ]; then
  BUILD_LINUX=$BUILD bash scripts/build-windows.sh
fi
