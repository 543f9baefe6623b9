#!/usr/bin/env bash
# Memory per record and folder-total timings for 1M and 10M synthetic records, in a
# walk's store and in an MFT read's, each size in its own process so that peak RSS is
# that size's alone.
set -euo pipefail
bin=${1:-build/bench/store_bench}
for kind in "" --mft-entries; do
  for n in 1000000 10000000; do "$bin" $kind "$n"; done
done
