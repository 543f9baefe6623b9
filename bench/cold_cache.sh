# Sourced by the benchmarks that can run from a cold cache (--cold).

# Empties the page cache (and the kernel's folder and inode caches) so that the next
# run reads everything from the device.
drop_caches() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

# Stops the benchmark named $1 unless the caches can be dropped (root only).
require_cold_cache() {
  if [ "$(id -u)" -ne 0 ] || ! drop_caches 2>/dev/null; then
    echo "$1: --cold needs root to drop the page cache; run it as root, or without --cold for warm figures" >&2
    exit 2
  fi
}
