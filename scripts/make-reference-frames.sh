#!/usr/bin/env bash
# The reference frames: a fixed set of quillmark-render frames on the default artwork (several
# seeds, the four scene-change effects, the sun in and out of view, fixed views of the start line
# and of the sun), each reduced to the SHA-256 of its raw RGBA pixels.
#
#   scripts/make-reference-frames.sh [BUILD] [OUT]
#
# BUILD is the build folder (default build), OUT the hash file (default the committed
# tests/frame/reference_frames.sha256; "-" for standard output). The hashes do not depend on
# llvmpipe's thread count (LP_NUM_THREADS). The test frame_reference_test
# renders the same set and compares it with the committed file byte for byte, so a change of the
# picture is a deliberate step: run this script and commit the new file with the change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/tests/frame/reference_frames.sha256}
[ "$out" = - ] || out=$(realpath -m "$out")
render=$build/bin/quillmark-render
mkdata=$build/bin/quillmark-mkdata
for tool in "$render" "$mkdata"; do
  [ -x "$tool" ] || { echo "make-reference-frames: $tool is missing (build first)" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "make-reference-frames: ImageMagick's convert is missing" >&2; exit 1; }

# KEEP_FRAMES=DIR keeps the rendered frames there to look at; otherwise a scratch folder.
if [ -n "${KEEP_FRAMES:-}" ]; then
  mkdir -p "$KEEP_FRAMES"
  work=$(cd "$KEEP_FRAMES" && pwd)
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/qm-reference-frames.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
"$mkdata" data.rar >/dev/null

# name | options. Every written frame (every K-th, see --every) is part of the set.
runs=(
  # The director filming at seed 2: the sun comes into view around frame 20.
  "seed2|--seed 2 --dt 0.2 --frames 25 --every 5 --size 320x240"
  # The first scene change of each seed, one effect each, while the captured picture leaves
  # (half-second frames: the transition shows in three of them).
  "fade|--seed 4 --dt 0.5 --frames 60 --every 20 --size 320x240"
  "slide|--seed 16 --dt 0.5 --frames 88 --every 22 --size 320x240"
  "tip|--seed 8 --dt 0.5 --frames 66 --every 22 --size 320x240"
  "spin|--seed 3 --dt 0.5 --frames 60 --every 20 --size 320x240"
  # A window that holds the whole 512 x 512 capture: the fade at full size.
  "fadelarge|--seed 4 --dt 0.5 --frames 60 --every 60 --size 800x600"
  # Fixed views: the start line and stands (the first frame too); the sun straight ahead, and
  # just off the left edge with its flare dimmed.
  "startline|--seed 1 --dt 0.2 --frames 2 --every 1 --size 800x600 --eye -10,-80,12 --look -60,-110,0"
  "sun|--seed 1 --dt 0.2 --frames 3 --every 3 --size 400x300 --eye 0,0,30 --look 5.924,7.162,33.681"
  "sunedge|--seed 1 --dt 0.2 --frames 3 --every 3 --size 400x300 --eye 0,0,30 --look 9,1.2,31.3"
)

hashes=()
for entry in "${runs[@]}"; do
  name=${entry%%|*}
  # shellcheck disable=SC2086
  "$render" ${entry#*|} --out "$name" >/dev/null
  for frame in "$name"/frame-*.png; do
    hash=$(convert "$frame" -depth 8 rgba:- | sha256sum)
    hashes+=("${hash%% *}  $frame")
  done
done
if [ "$out" = - ]; then
  printf '%s\n' "${hashes[@]}"
else
  printf '%s\n' "${hashes[@]}" > "$out"
fi
