#!/usr/bin/env bash
# MFT read speed: qvscan on an NTFS image of about 200,000 files, side by side with
# sleuthkit's `fls -r -p` and ntfs-3g's `ntfsls -R -l -a -s` on the same image, warm
# cache, median wall time of several runs each; and qvscan's peak memory per entry.
#
# Usage: bench/mft_bench.sh [IMAGE]   (default build/bench-ntfs-200k.img; built with the
#        fixture script when missing, which needs root and FUSE)
# QVSCAN=path/to/qvscan  RUNS=5 (qvscan, ntfsls)  FLS_RUNS=3
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
qvscan=${QVSCAN:-$repo/build/bench/qvscan}
image=${1:-$repo/build/bench-ntfs-200k.img}
runs=${RUNS:-5}
fls_runs=${FLS_RUNS:-3}

[ -x "$qvscan" ] || { echo "mft_bench: $qvscan not built (cmake --build build --target qvscan)" >&2; exit 1; }
if [ ! -f "$image" ]; then
  mkdir -p "$(dirname "$image")"
  bash "$repo/scripts/make-ntfs-fixtures.sh" --bench "$image"
fi

# One timed run: "wall cpu" in seconds (cpu = user + system), output discarded. CPU
# time is the steadier figure on a machine that is busy with other work.
timed() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || true
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}

# Medians of `count` timed runs, after one untimed run that warms the cache.
median_of() {
  local count=$1
  shift
  "$@" >/dev/null 2>&1 || true
  local runs
  runs=$(for _ in $(seq "$count"); do timed "$@"; done)
  echo "$(cut -d' ' -f1 <<<"$runs" | sort -n | sed -n "$(((count + 1) / 2))p")" \
       "$(cut -d' ' -f2 <<<"$runs" | sort -n | sed -n "$(((count + 1) / 2))p")"
}

summary=$("$qvscan" "$image")
entries=$(sed -n 's/.*entries=\([0-9]*\).*/\1/p' <<<"$summary")
peak_kb=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$summary")

read -r q qc < <(median_of "$runs" "$qvscan" "$image")
read -r n nc < <(median_of "$runs" ntfsls -R -l -a -s "$image")
read -r f fc < <(median_of "$fls_runs" fls -r -p "$image")

echo "image: $image ($entries entries); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %8s %8s\n' "" "wall s" "cpu s"
printf '%-22s %8.3f %8.3f  (median of %d)\n' "qvscan" "$q" "$qc" "$runs"
printf '%-22s %8.3f %8.3f  (median of %d)\n' "ntfsls -R -l -a -s" "$n" "$nc" "$runs"
printf '%-22s %8.3f %8.3f  (median of %d)\n' "fls -r -p" "$f" "$fc" "$fls_runs"
awk -v q="$q" -v n="$n" -v f="$f" -v qc="$qc" -v nc="$nc" -v fc="$fc" 'BEGIN {
  printf "qvscan vs ntfsls: %.1fx faster (wall), %.1fx (cpu); vs fls: %.1fx (wall), %.1fx (cpu)\n",
         n / q, nc / qc, f / q, fc / qc }'
awk -v k="$peak_kb" -v e="$entries" 'BEGIN { printf "qvscan peak memory: %d KiB, %.0f bytes per entry\n", k, k * 1024 / e }'
