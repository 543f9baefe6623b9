#!/usr/bin/env bash
# Builds the small NTFS images the MFT decoder tests read, with mkntfs and ntfs-3g (a real
# NTFS implementation independent of ours), and writes them gzipped to OUTDIR:
#
#   features.img.gz    4096-byte clusters: hard links across folders, a file with so many
#                      names that they spill into extension records, 8.3 names stored as
#                      separate attributes, resident and empty files, alternate data
#                      streams, sparse and compressed files, a sparse file whose runs
#                      continue in an extension record, 100 levels of folders, a folder of
#                      3000 entries, non-ASCII names.
#   fragmented.img.gz  1024-byte clusters: a volume filled up and then holed one cluster at
#                      a time, so that a file written last is split into ~200 runs that
#                      continue in an extension record.
#   deep.img.gz        300 nested folders (deeper than sleuthkit's fls walks), a file at
#                      the bottom.
#   mft-fragmented.img.gz  512-byte clusters: the $MFT itself in hundreds of runs, continued
#                      in an extension record that a non-resident attribute list names.
#   big-clusters.img.gz  4096-byte file records (4096-byte sectors) and 64 KiB clusters.
#   ext-before-base.img.gz  a file whose names spill into extension records numbered
#                      below its base record.
#
# With --bench IMAGE it builds the MFT benchmark's volume instead: about 200,000 files in
# 12,000 folders (BENCH_FILES=N makes N files, in folders in proportion), written to IMAGE
# (sparse, not gzipped, not committed).
#
# Contents are fixed; only the volume serial numbers and the timestamps differ between runs.
# Needs root (FUSE mounts), mkntfs, ntfs-3g, setfattr and sleuthkit's istat/fls.
# Usage: scripts/make-ntfs-fixtures.sh OUTDIR   (the tests use tests/fixtures/ntfs)
set -euo pipefail

bench_image=
if [ "${1:-}" = --bench ]; then
  bench_image=${2:?usage: make-ntfs-fixtures.sh --bench IMAGE}
  set -- "$(dirname "$bench_image")"
fi
out=${1:?usage: make-ntfs-fixtures.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in mkntfs ntfs-3g setfattr istat fls python3 gzip; do
  command -v "$tool" >/dev/null || { echo "make-ntfs-fixtures: $tool is missing" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "make-ntfs-fixtures: run as root (FUSE mounts)" >&2; exit 1; }

work=$(mktemp -d)
mnt=$work/mnt
mkdir "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

# new_volume IMAGE SIZE_MB CLUSTER LABEL
new_volume() {
  rm -f "$1"
  truncate -s "$2M" "$1"
  mkntfs -F -q -Q -s 512 -c "$3" -L "$4" "$1" >/dev/null 2>&1
}
mount_volume() { ntfs-3g "$1" "$mnt" -o windows_names,streams_interface=windows,compression; }
unmount_volume() { sync; umount "$mnt"; }
finish() {
  gzip -9 -n -c "$1" >"$out/$(basename "$1").gz"
  echo "wrote $out/$(basename "$1").gz"
}

# --- the benchmark volume (--bench) ------------------------------------------------
if [ -n "$bench_image" ]; then
  img=$work/bench.img
  rm -f "$img"
  bench_files=${BENCH_FILES:-200000}
  gib=$((bench_files / 50000)); [ "$gib" -ge 4 ] || gib=4
  truncate -s "${gib}G" "$img"
  mkntfs -F -q -Q -s 512 -c 4096 -L bench200k "$img" >/dev/null 2>&1
  ntfs-3g "$img" "$mnt" -o windows_names
  (
    cd "$mnt"
    BENCH_FILES=$bench_files python3 - <<'EOF'
# Deterministic: realistic names (some non-ASCII), depth to about 10, most files small
# enough to live in their records, some of a few clusters, a few large and sparse, and
# about 0.5% further hard links.
import os, random
rnd = random.Random(222753)
words = ['report', 'final', 'draft', 'img', 'photo', 'data', 'backup', 'notes', 'Projekt',
         'résumé', 'архив', 'データ', 'build', 'cache', 'src', 'test', 'lib', 'music', 'video',
         'invoice', '2023', '2024', 'copy', 'old', 'new', 'thumb', 'log', 'config']
exts = ['.txt', '.jpg', '.png', '.dll', '.exe', '.log', '.json', '.cpp', '.h', '.mp3', '.pdf', '']
def name():
    return '_'.join(rnd.choice(words) for _ in range(rnd.randint(1, 3))) + '_' + str(rnd.randint(0, 99999))
folders, files, made = ['.'], [], 0
while made < int(os.environ['BENCH_FILES']):
    parent = rnd.choice(folders[-200:]) if rnd.random() < 0.7 else rnd.choice(folders)
    if parent.count('/') < 10 and rnd.random() < 0.09:
        d = os.path.join(parent, name())
        try:
            os.mkdir(d)
            folders.append(d)
        except FileExistsError:
            pass
        continue
    p = os.path.join(parent, name() + rnd.choice(exts))
    r = rnd.random()
    try:
        if r < 0.005 and files:
            os.link(rnd.choice(files), p)
        else:
            with open(p, 'wb') as f:
                if r < 0.70:
                    f.write(b'x' * rnd.randint(0, 600))
                elif r < 0.95:
                    f.write(b'y' * rnd.randint(700, 16384))
                else:
                    f.truncate(rnd.randint(16384, 8 << 20))
                    f.write(b'z')
            files.append(p)
        made += 1
    except FileExistsError:
        pass
EOF
  )
  unmount_volume
  mv "$img" "$bench_image"
  echo "wrote $bench_image"
  exit 0
fi

# --- features.img ------------------------------------------------------------------
img=$work/features.img
new_volume "$img" 24 4096 features
mount_volume "$img"
(
  cd "$mnt"
  mkdir -p links-a links-b links-c/deeper short small streams sparse compressed many unicode
  python3 - <<'EOF'
import os, random
rnd = random.Random(20240601)
def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)

# One file, four names in three folders.
write('links-a/shared.bin', bytes(rnd.getrandbits(8) for _ in range(10000)))
os.link('links-a/shared.bin', 'links-b/shared-link.bin')
os.link('links-a/shared.bin', 'links-c/deeper/also.bin')
os.link('links-a/shared.bin', 'links-a/same-folder-link.bin')

write('short/LongFileNameExample.txt', b'short name test\n')
write('short/Another Long Name.dat', bytes(range(256)) * 36)
write('small/tiny.txt', b'0123456789')
write('small/empty.txt', b'')
write('small/resident-600.txt', b'r' * 600)
write('small/nonresident-5000.txt', b'n' * 5000)

write('streams/ads.txt', b'main\n')
write('streams/ads.txt:small', b'small\n')
write('streams/ads.txt:big', b'z' * 20000)
write('streams/both-big.bin', b'm' * 8192)
write('streams/both-big.bin:side', b's' * 12345)

with open('sparse/sparse.bin', 'wb') as f:
    f.seek(5 * 1024 * 1024)
    f.write(b'end')

# Folders below lead deep/.
p = 'deep'
for i in range(100):
    p = os.path.join(p, 'level%03d' % i)
os.makedirs(p)
write(os.path.join(p, 'bottom.txt'), b'bottom\n')

for i in range(3000):
    write('many/entry%04d.txt' % i, b'')

for name in ['Привет мир', '日本語フォルダ', 'Ελληνικά']:
    os.mkdir(os.path.join('unicode', name))
write('unicode/Привет мир/файл.txt', 'текст'.encode() * 300)
write('unicode/日本語フォルダ/ファイル.txt', '日本'.encode())
write('unicode/Ελληνικά/αρχείο.txt', b'x' * 2000)
write('unicode/café crème.txt', b'accent')
write('unicode/\U0001F600 smile.txt', b'emoji name: a surrogate pair in UTF-16')
EOF
  setfattr -n system.ntfs_dos_name -v "LONGFI~1.TXT" short/LongFileNameExample.txt
  setfattr -n system.ntfs_dos_name -v "ANOTHE~1.DAT" "short/Another Long Name.dat"
  # A compressed folder: files created inside it are compressed.
  setfattr -n system.ntfs_attrib_be -v 0x00000810 compressed
  python3 - <<'EOF'
import random
rnd = random.Random(7)
with open('compressed/text.txt', 'wb') as f:
    f.write(b'compress me please ' * 20000)
with open('compressed/random.bin', 'wb') as f:
    f.write(bytes(rnd.getrandbits(8) for _ in range(70000)))

import os
# So many names that the file needs an attribute list: the names spill into extension
# records, some of them in another folder.
os.mkdir('manylinks')
with open('manylinks/target.bin', 'wb') as f:
    f.write(b't' * 6000)
for i in range(30):
    folder = 'links-b' if i % 3 == 0 else 'manylinks'
    os.link('manylinks/target.bin', '%s/a-rather-long-hard-link-name-number-%02d.bin' % (folder, i))
# Data and holes alternating: 600 runs do not fit the base record.
with open('sparse/holes.bin', 'wb') as f:
    for i in range(300):
        f.seek(i * 2 * 4096)
        f.write(bytes([i % 256]) * 4096)
EOF
)
unmount_volume
finish "$img"

# --- fragmented.img ----------------------------------------------------------------
img=$work/fragmented.img
new_volume "$img" 8 1024 fragmented
mount_volume "$img"
(
  cd "$mnt"
  mkdir frag
  python3 - <<'EOF'
for i in range(500):
    with open('frag/piece%04d' % i, 'wb') as f:
        f.write(b'p' * 1024)
# Fill what is left so that only the holes punched next remain free.
import os
fd = os.open('frag/fill', os.O_WRONLY | os.O_CREAT)
try:
    while True:
        os.write(fd, b'f' * 1024)
except OSError:
    pass
os.close(fd)
EOF
)
unmount_volume
# Free every piece whose cluster number is even: the free space becomes 1-cluster holes.
frag_dir=$(fls -p "$img" | awk -F'\t' '$2=="frag"{print $1}' | awk '{print $2}' | cut -d- -f1)
to_remove=$(fls -p "$img" "$frag_dir" | awk -F'\t' '$2 ~ /^piece/{split($1,a," "); split(a[2],b,"-"); print b[1], $2}' |
  while read -r inum name; do
    lcn=$(istat -r "$img" "$inum" | awk '/Starting address:/{gsub(",","",$3); print $3; exit}')
    [ $((lcn % 2)) -eq 0 ] && echo "$name"
  done)
mount_volume "$img"
(
  cd "$mnt/frag"
  for name in $to_remove; do rm "$name"; done
  python3 - <<'EOF'
import os
# Cluster by cluster: one large write asks for more contiguous space than is left.
fd = os.open('fragmented.bin', os.O_WRONLY | os.O_CREAT)
for _ in range(200):
    os.write(fd, bytes(range(256)) * 4)
os.close(fd)
EOF
)
unmount_volume
finish "$img"

# --- deep.img ----------------------------------------------------------------------
img=$work/deep.img
new_volume "$img" 4 4096 deep
mount_volume "$img"
(
  cd "$mnt"
  python3 - <<'EOF'
import os
p = 'deep'
for i in range(300):
    p = os.path.join(p, 'd%d' % i)
os.makedirs(p)
with open(os.path.join(p, 'bottom.txt'), 'wb') as f:
    f.write(b'300 folders down\n')
EOF
)
unmount_volume
finish "$img"

# --- mft-fragmented.img ------------------------------------------------------------
# 512-byte clusters: the volume is filled with two-cluster files, every other one is
# removed, and new files then make the $MFT grow into the holes: its data ends up in
# hundreds of runs, continued in an extension record.
img=$work/mft-fragmented.img
new_volume "$img" 8 512 mftfrag
mount_volume "$img"
(
  cd "$mnt"
  mkdir fill many
  python3 - <<'EOF'
i = 0
try:
    while True:
        with open('fill/f%05d' % i, 'wb') as f:
            f.write(b'x' * 1024)
        i += 1
except OSError:
    pass
EOF
)
unmount_volume
mount_volume "$img"
(
  cd "$mnt"
  python3 - <<'EOF'
import os
for n in sorted(os.listdir('fill'))[::2]:
    os.remove('fill/' + n)
try:
    for i in range(3000):
        open('many/e%05d' % i, 'wb').close()
except OSError:
    pass
EOF
)
unmount_volume
finish "$img"

# --- big-clusters.img --------------------------------------------------------------
# 4096-byte sectors give 4096-byte file records; clusters of 64 KiB.
img=$work/big-clusters.img
rm -f "$img"
truncate -s 32M "$img"
mkntfs -F -q -Q -s 4096 -c 65536 -L bigclusters "$img" >/dev/null 2>&1
mount_volume "$img"
(
  cd "$mnt"
  mkdir -p a/b
  python3 - <<'EOF'
with open('a/b/f200k.bin', 'wb') as f:
    f.write(b'q' * 200000)
with open('a/small.txt', 'wb') as f:
    f.write(b'hi')
with open('a/b/one-cluster.bin', 'wb') as f:
    f.write(b'c' * 65536)
EOF
  ln a/b/f200k.bin link.bin
)
unmount_volume
finish "$img"

# --- ext-before-base.img -----------------------------------------------------------
# ntfs-3g looks for an extension record's number after its base record, and wraps to
# the start of the table when the base is the last record in use: target.bin is made
# the 127th record, holes are left below it, and its 40 further names then need
# extension records that land in those holes.
img=$work/ext-before-base.img
new_volume "$img" 4 4096 extbase
mount_volume "$img"
(
  cd "$mnt"
  mkdir pre links
  python3 - <<'EOF'
import os
for i in range(61):
    open('pre/p%02d' % i, 'wb').close()
with open('target.bin', 'wb') as f:
    f.write(b't' * 6000)
assert os.stat('target.bin').st_ino == 127, os.stat('target.bin').st_ino
for i in range(5, 15):
    os.remove('pre/p%02d' % i)
for i in range(40):
    os.link('target.bin', 'links/a-rather-long-hard-link-name-number-%02d.bin' % i)
EOF
)
unmount_volume
finish "$img"
