#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds Quorvel and runs every test: once
# in a normal build, once under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# suites whose code runs threads once more under ThreadSanitizer; then a short fuzz run.
# With CI=true a test that would skip for want of root, FUSE, a loop device or a tool
# fails instead (tests/support/test_requirements.h).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
python3 scripts/check-layers.py
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Sanitize >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# ThreadSanitizer over the suites whose code runs threads: the parallel walk, the MFT
# read and its hand-over between threads, the scan orchestrator, the passes split over
# processors, filters matched from several walk workers at once, the folder monitor's
# worker handing changes to its owner, and the treemap's subtrees drawn on several
# threads. A race fails its test.
tsan_suites=(engine_tests app_tests query_tests monitor_tests treemap_tests)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Tsan >/dev/null
cmake --build build-tsan -j "$jobs" --target "${tsan_suites[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L "^($(IFS='|'; echo "${tsan_suites[*]}"))\$"

# Every fuzz target for a few seconds from its seeds (clang builds them; new inputs go to
# a scratch folder, not into the repository's corpus).
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Fuzz >/dev/null
for source in fuzz/*_fuzz.cpp; do
  f=$(basename "$source" .cpp)
  cmake --build build-fuzz -j "$jobs" --target "$f"
  scratch=$(mktemp -d)
  seeds=fuzz/corpus/${f%_fuzz}
  [ -d "$seeds" ] || seeds=
  dict=fuzz/${f%_fuzz}.dict
  [ -f "$dict" ] && dict=-dict=$dict || dict=
  if ! build-fuzz/fuzz/"$f" -max_total_time="${FUZZ_SECONDS:-10}" -timeout=5 $dict "$scratch" $seeds \
       >"$scratch.log" 2>&1; then
    tail -40 "$scratch.log"
    exit 1
  fi
  tail -1 "$scratch.log"
  rm -rf "$scratch" "$scratch.log"
done
