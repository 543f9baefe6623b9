#!/usr/bin/env bash
# Builds Quorvel and runs its main job headless: scans a folder (by default /usr, or the
# folder given as the first argument) and writes the CSV export of its tree, the
# file-types table and the treemap picture into results/, then says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quorvel -j "$(nproc)" >/dev/null

target=${1:-/usr}
out="$PWD/results"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
build/src/quorvel --export="$out/tree.csv" --exportfiletypes="$out/types.csv" \
  --treemapimagefile="$out/treemap.png" --treemapimagewidth=1920 --treemapimageheight=1080 \
  "$target"
echo "Scanned $target; wrote:"
ls -l "$out/tree.csv" "$out/types.csv" "$out/treemap.png"
