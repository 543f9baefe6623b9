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
#
# Contents are fixed; only the volume serial numbers and the timestamps differ between runs.
# Needs root (FUSE mounts), mkntfs, ntfs-3g, setfattr and sleuthkit's istat/fls.
# Usage: scripts/make-ntfs-fixtures.sh OUTDIR   (the tests use tests/fixtures/ntfs)
set -euo pipefail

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
