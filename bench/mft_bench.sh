#!/usr/bin/env bash
# MFT read speed: qvscan on an NTFS image of about 200,000 files, side by side with
# sleuthkit's `fls -r -p` and ntfs-3g's `ntfsls -R -l -a -s` on the same image, warm
# cache, median wall time of several runs each; and qvscan's peak memory per entry.
#
# Usage: bench/mft_bench.sh [--cold] [IMAGE]   (default build/bench-ntfs-200k.img; built
#        with the fixture script when missing, which needs root and FUSE)
# QVSCAN=path/to/qvscan  RUNS=5 (qvscan, ntfsls)  FLS_RUNS=3
# --cold drops the page cache (sync; echo 3 > /proc/sys/vm/drop_caches) before every
# timed run, so each reader takes the image from the device; that needs root, and the
# benchmark says so and stops without it.
set -euo pipefail
cold=0
if [ "${1:-}" = "--cold" ]; then
  cold=1
  shift
fi
. "$(dirname "$0")/cold_cache.sh"
if [ "$cold" -eq 1 ]; then require_cold_cache mft_bench; fi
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
  [ "$cold" -eq 1 ] && drop_caches
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || true
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}

# Median of one column of "wall cpu" lines.
median() {
  local lines=$1 column=$2 count
  count=$(wc -l <<<"$lines")
  cut -d' ' -f"$column" <<<"$lines" | sort -n | sed -n "$(((count + 1) / 2))p"
}

# Medians of `count` timed runs, after one untimed run that warms the cache (warm mode).
median_of() {
  local count=$1
  shift
  [ "$cold" -eq 1 ] || "$@" >/dev/null 2>&1 || true
  local runs
  runs=$(for _ in $(seq "$count"); do timed "$@"; done)
  echo "$(median "$runs" 1) $(median "$runs" 2)"
}

summary=$("$qvscan" "$image")
entries=$(sed -n 's/.*entries=\([0-9]*\).*/\1/p' <<<"$summary")
peak_kb=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' <<<"$summary")

# qvscan and ntfsls take turns, so that both see the same spells of a busy machine.
[ "$cold" -eq 1 ] || ntfsls -R -l -a -s "$image" >/dev/null 2>&1 || true
q_runs="" n_runs=""
for _ in $(seq "$runs"); do
  q_runs+="$(timed "$qvscan" "$image")"$'\n'
  n_runs+="$(timed ntfsls -R -l -a -s "$image")"$'\n'
done
q_runs=${q_runs%$'\n'} n_runs=${n_runs%$'\n'}
q=$(median "$q_runs" 1) qc=$(median "$q_runs" 2)
n=$(median "$n_runs" 1) nc=$(median "$n_runs" 2)
if [ "$fls_runs" -gt 0 ]; then
  read -r f fc < <(median_of "$fls_runs" fls -r -p "$image")
else
  f=0 fc=0
fi

state=$([ "$cold" -eq 1 ] && echo "cold: page cache dropped before every run" || echo warm)
echo "image: $image ($entries entries, $state); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %8s %8s\n' "" "wall s" "cpu s"
printf '%-22s %8.3f %8.3f  (median of %d)\n' "qvscan" "$q" "$qc" "$runs"
printf '%-22s %8.3f %8.3f  (median of %d)\n' "ntfsls -R -l -a -s" "$n" "$nc" "$runs"
[ "$fls_runs" -gt 0 ] && printf '%-22s %8.3f %8.3f  (median of %d)\n' "fls -r -p" "$f" "$fc" "$fls_runs"
awk -v q="$q" -v n="$n" -v f="$f" -v qc="$qc" -v nc="$nc" -v fc="$fc" 'BEGIN {
  printf "qvscan vs ntfsls: %.1fx faster (wall), %.1fx (cpu)\n", n / q, nc / qc
  if (f > 0) printf "qvscan vs fls: %.1fx faster (wall), %.1fx (cpu)\n", f / q, fc / qc }'
# The same ratio round by round, to show how steady it is.
paste -d' ' <(cut -d' ' -f1 <<<"$n_runs") <(cut -d' ' -f1 <<<"$q_runs") |
  awk '$2 > 0 { print $1 / $2 }' | sort -n |
  awk '{ r[NR] = $1 } END { printf "per round: %.1fx to %.1fx, median %.1fx\n", r[1], r[NR], r[int((NR + 1) / 2)] }'
awk -v k="$peak_kb" -v e="$entries" 'BEGIN { printf "qvscan peak memory: %d KiB, %.0f bytes per entry\n", k, k * 1024 / e }'
