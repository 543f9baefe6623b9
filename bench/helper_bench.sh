#!/usr/bin/env bash
# What reading an NTFS volume through the privileged helper costs: the direct MFT read
# (qvscan IMAGE) beside the helper's path, which is the helper streaming the table in
# the dump format into a spool file plus the dump read of that file. Median wall time
# of several runs each, warm cache; the helper is run directly (no pkexec: the
# authentication dialog is not part of the figure).
#
# Usage: bench/helper_bench.sh [IMAGE]   (default build/bench-ntfs-200k.img, as
#        bench/mft_bench.sh makes it)
# BUILD=build (where qvscan and quorvel-mft-helper are)  RUNS=5
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$repo/build}
qvscan=$build/bench/qvscan
helper=$build/src/quorvel-mft-helper
image=${1:-$repo/build/bench-ntfs-200k.img}
runs=${RUNS:-5}
for tool in "$qvscan" "$helper"; do
  [ -x "$tool" ] || { echo "helper_bench: $tool not built" >&2; exit 1; }
done
[ -f "$image" ] || { echo "helper_bench: no image $image (bench/mft_bench.sh makes one)" >&2; exit 1; }

spool=$(mktemp "${TMPDIR:-/tmp}/helper-bench-XXXXXX.mft")
trap 'rm -f "$spool"' EXIT

# Median wall time in seconds of `runs` runs of the command, after one warm-up run.
median() {
  local TIMEFORMAT='%R' t all=""
  "$@" >/dev/null 2>&1 || true
  for _ in $(seq "$runs"); do
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    all+="$t"$'\n'
  done
  sort -n <<<"$all" | sed '/^$/d' | sed -n "$(((runs + 1) / 2))p"
}

stream() { "$helper" "$image" >"$spool" 2>/dev/null; }

direct=$(median "$qvscan" "$image")
streamed=$(median stream)
stream  # leave a complete spool for the read
readback=$(median "$qvscan" "$spool")
records=$("$qvscan" "$image" | sed -n 's/.*entries=\([0-9]*\).*/\1/p')
echo "image=$image entries=$records table_bytes=$(stat -c %s "$spool")"
echo "direct_read_s=$direct helper_stream_s=$streamed dump_read_s=$readback" \
     "helper_total_s=$(awk -v a="$streamed" -v b="$readback" 'BEGIN { printf "%.3f", a + b }')"
