#!/usr/bin/env bash
# Builds Quorvel and runs its main job on sample data from the repository: the Master
# File Table of a volume formatted and written by Windows is decoded into a result
# store, totalled, and listed (path, d/f, size, allocated size, record number).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qvscan -j "$(nproc)" >/dev/null

sample=tests/fixtures/windows/dfir-unicode.mft.gz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$sample" > "$work/dfir-unicode.mft"
build/bench/qvscan --list "$work/dfir-unicode.mft"
