#!/usr/bin/env bash
# Folder walk benchmark: qvscan against du, find, gdu and ncdu on the same generated tree,
# median and best of several runs, all tools interleaved in each round (each round
# starting with the next tool) so that a busy machine slows them alike. Also checks
# qvscan's totals against an independent walk and prints peak memory per entry.
#
#   bench/walk_bench.sh [--cold] [TREE] [RUNS]
#
# Warm by default: the tree is read twice first, so every tool finds it in memory.
# --cold drops the page cache (sync; echo 3 > /proc/sys/vm/drop_caches) before every
# single run, so each tool reads the tree from the device as after a boot; that needs
# root, and the benchmark says so and stops without it. TREE defaults to
# /work/bench-data/walk-1m and is generated (about 1,000,000 files, a few minutes) when
# missing; RUNS defaults to 5 (3 cold). BUILD names the build folder (default build).
# gdu and ncdu are installed from Debian when missing and running as root; otherwise
# they are left out. QVSCAN_ARGS adds options to qvscan's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
cold=0
if [ "${1:-}" = "--cold" ]; then
  cold=1
  shift
fi
tree=${1:-/work/bench-data/walk-1m}
runs=${2:-$((cold ? 3 : 5))}
build=${BUILD:-build}

. "$(dirname "$0")/cold_cache.sh"
if [ "$cold" -eq 1 ]; then require_cold_cache walk_bench; fi

cmake --build "$build" --target qvscan make_walk_tree >/dev/null
qvscan="$build/bench/qvscan"

if [ ! -e "$tree.done" ]; then
  [ -e "$tree" ] && { echo "walk_bench: $tree is incomplete; remove it first" >&2; exit 1; }
  mkdir -p "$(dirname "$tree")"
  echo "generating $tree ..."
  "$build/bench/make_walk_tree" "$tree" 1000000
  touch "$tree.done"
fi

for tool in gdu ncdu; do
  if ! command -v "$tool" >/dev/null && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$tool" >/dev/null 2>&1 || true
  fi
done

names=(qvscan "du -s" "find -printf" "gdu -n -p -s" "ncdu -o -x")
cmds=(
  "$qvscan ${QVSCAN_ARGS:-} $tree"
  "du -s $tree"
  "find $tree -printf %s\\n"
  "gdu -n -p -s $tree"
  "ncdu -0 -o /dev/null -x $tree"
)
available=()
for i in "${!names[@]}"; do
  first=${cmds[$i]%% *}
  if command -v "$first" >/dev/null; then available+=("$i"); else echo "(${names[$i]} not installed: left out)"; fi
done

if [ "$cold" -eq 0 ]; then
  # Warm the cache: every inode and folder of the tree read at least twice.
  find "$tree" -printf '%s\n' >/dev/null
  du -s "$tree" >/dev/null
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
count=${#available[@]}
rounds=""
for ((r = 1; r <= runs; r++)); do
  rounds+="round $r:"
  for ((k = 0; k < count; k++)); do
    i=${available[$(((k + r - 1) % count))]}
    [ "$cold" -eq 1 ] && drop_caches
    # %e wall seconds, %M peak resident KiB, %U + %S processor seconds
    /usr/bin/time -f "%e %M %U %S" -o "$tmp/t" ${cmds[$i]} >"$tmp/out" 2>/dev/null || true
    cat "$tmp/t" >>"$tmp/times.$i"
    rounds+=" ${names[$i]%% *} $(cut -d' ' -f1 "$tmp/t")"
    if [ "$i" -eq 0 ]; then
      cp "$tmp/out" "$tmp/qvscan.out"
      sed -n 's/.* scan_seconds=\([0-9.]*\).*/\1/p' "$tmp/out" >>"$tmp/scan"
    fi
  done
  rounds+=$'\n'
done

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
least() { sort -g | head -1; }

entries=$(sed -n 's/.*entries=\([0-9]*\).*/\1/p' "$tmp/qvscan.out")
find_median=$(awk '{print $1}' "$tmp/times.2" 2>/dev/null | median)
echo
state=$([ "$cold" -eq 1 ] && echo "cold (page cache dropped before every run)" || echo warm)
echo "tree: $tree, $entries entries, $(nproc) processors, $runs $state runs each"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (figures are only comparable on an idle machine)"
printf '%s' "$rounds"
printf '%-14s %9s %9s %9s %9s %12s %10s\n' tool median-s best-s vs-find cpu-s "peak KiB" "B/entry"
for i in "${available[@]}"; do
  sec=$(awk '{print $1}' "$tmp/times.$i" | median)
  best=$(awk '{print $1}' "$tmp/times.$i" | least)
  kib=$(awk '{print $2}' "$tmp/times.$i" | median)
  cpu=$(awk '{print $3 + $4}' "$tmp/times.$i" | median)
  printf '%-14s %9.3f %9.3f %8.2fx %9.2f %12d %10.0f\n' "${names[$i]}" "$sec" "$best" \
    "$(awk -v f="$find_median" -v s="$sec" 'BEGIN {print (s > 0) ? f / s : 0}')" "$cpu" "$kib" \
    "$(awk -v k="$kib" -v n="$entries" 'BEGIN {print k * 1024 / n}')"
done

echo "(qvscan's walk alone, before totals and name order: median $(median <"$tmp/scan") s)"

# Totals of an independent walk: sizes of every non-folder name, allocation once per inode.
read -r size alloc < <(find "$tree" -mindepth 1 ! -type d -printf '%s %b %D:%i\n' |
  awk '{s += $1; if (!seen[$3]++) a += $2 * 512} END {printf "%.0f %.0f\n", s, a}')
qsize=$(sed -n 's/.*size=\([0-9]*\).*/\1/p' "$tmp/qvscan.out")
qalloc=$(sed -n 's/.*alloc=\([0-9]*\).*/\1/p' "$tmp/qvscan.out")
echo
inside=$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' "$tmp/qvscan.out")
scan=$(sed -n 's/.* scan_seconds=\([0-9.]*\).*/\1/p' "$tmp/qvscan.out")
echo "qvscan:      size=$qsize alloc=$qalloc (last run: ${inside}s from start to sorted tree, of which ${scan}s the walk itself)"
echo "independent: size=$size alloc=$alloc"
if [ "$qsize" = "$size" ] && [ "$qalloc" = "$alloc" ]; then echo "totals: equal"; else echo "totals: DIFFERENT"; fi
