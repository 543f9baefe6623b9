/*
 * Opens an NTFS volume read-only and works out the volume data and $MFT extents that the MFT
 * reader would otherwise get from the system. The constructor calls ResolveSource first, to choose
 * the device and any mount point. It then parses the boot sector, loads $MFT record 0 with any
 * extension records that hold more of its runs, and counts free clusters, in that order. Every
 * volume read goes through ReadAt, which clamps to FSize and adds FOffset. ReadMftBytes maps $MFT
 * file offsets through FExtents, and ReadFileRecord builds on it. Bad structures throw
 * std::runtime_error through Damaged, and an unusable source throws TOpenError.
 */
#include "platform/ntfs_volume.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>

#include "platform/mount_table.h"
#include "platform/ntfs_boot_sector.h"
#include "platform/ntfs_layout.h"

namespace {

// Record number of $MFT itself. It is left out of the extension records to read, and each
// extension record's base reference must equal it.
constexpr uint64_t kFirstMftRecord = 0;
constexpr uint64_t kBitmapRecord = 6;
// An attribute list never exceeds 256 KiB; anything larger is a lie.
constexpr uint64_t kMaxAttributeList = 256 * 1024;

// When realpath fails, the path is returned unchanged, so mount comparisons still run on the text
// as given.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> p(::realpath(path.c_str(), nullptr), &std::free);
  return p ? std::string(p.get()) : path;
}

// Named data streams are skipped through NameLength. The first unnamed one in record order wins,
// and nullptr means the record has none.
const ntfs::TAttribute* FindUnnamedData(const std::vector<ntfs::TAttribute>& attrs) {
  for (const auto& a : attrs)
    if (a.Type == ntfs::kAttrData && a.NameLength == 0) return &a;
  return nullptr;
}

[[noreturn]] void Damaged(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

// FSize has to be set before the first ReadAt, because ReadAt clamps to it. For example, a 10 MiB
// image at offset 1 MiB gives FSize 9 MiB. An offset past the end gives 0, so the boot sector read
// returns 0 bytes and throws.
TNtfsVolume::TNtfsVolume(const std::string& source, uint64_t offset) {
  ResolveSource(source, offset);
  const uint64_t total = FFile.Size();
  FSize = total > offset ? total - offset : 0;
  uint8_t boot[kBootSectorSize];
  if (ReadAt(0, boot, sizeof boot) != sizeof boot) Damaged("the boot sector cannot be read (volume too small)");
  FVolData = ParseNtfsBootSector(boot, FSize);
  LoadMftRecordAndExtents();
  // This runs last because, without a mount point, it reads the $Bitmap record through
  // ReadFileRecord, which needs FExtents and FMftDataSize.
  FVolData.FreeClusters = CountFreeClusters();
}

// A folder must be the visible root mount of an NTFS file system, and its device becomes the
// source. A device or image is used directly, and a matching NTFS root mount is searched for only
// when offset is 0. A found mount point later lets free clusters come from statvfs.
void TNtfsVolume::ResolveSource(const std::string& source, uint64_t offset) {
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) throw TOpenError(source + ": " + std::strerror(errno));
  const std::vector<TMountEntry> mounts = ReadMountTable();
  if (S_ISDIR(st.st_mode)) {
    const std::string dir = RealPath(source);
    // The last entry for a mount point is the one that is visible there.
    const TMountEntry* m = nullptr;
    for (const auto& e : mounts)
      if (e.MountPoint == dir) m = &e;
    if (!m) throw TOpenError(source + " is a folder but not a mount point");
    if (!IsNtfsMountType(m->FsType)) throw TOpenError(dir + " is mounted as " + m->FsType + ", not NTFS");
    if (m->Root != "/") throw TOpenError(dir + " shows a folder inside its volume, not the volume's root");
    FDevicePath = m->Source;
    FMountPoint = dir;
  } else if (S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)) {
    FDevicePath = source;
    if (offset == 0) {
      const std::string real = RealPath(source);
      for (const auto& e : mounts) {
        if (!IsNtfsMountType(e.FsType) || e.Root != "/") continue;
        // Block devices match on major and minor numbers. Regular files match only entries whose
        // source is an absolute path that resolves to the same real path.
        const bool same = S_ISBLK(st.st_mode)
                              ? (e.Major == major(st.st_rdev) && e.Minor == minor(st.st_rdev))
                              : (!e.Source.empty() && e.Source[0] == '/' && RealPath(e.Source) == real);
        if (same) {
          FMountPoint = e.MountPoint;
          break;
        }
      }
    }
  } else {
    throw TOpenError(source + " is not an image file, a block device or a mount point");
  }
  // Open failures are rethrown as TOpenError, so callers can tell a bad source from a damaged
  // volume.
  try {
    FFile = TReadOnlyFile(FDevicePath);
  } catch (const std::exception& e) {
    throw TOpenError(e.what());
  }
  FOffset = offset;
}

size_t TNtfsVolume::ReadAt(uint64_t pos, void* buf, size_t len) const {
  // pos equal to FSize reads 0 bytes. With FSize 1000, pos 990 and len 20, only 10 bytes are read.
  if (pos > FSize) return 0;
  len = static_cast<size_t>(std::min<uint64_t>(len, FSize - pos));
  return FFile.ReadAt(FOffset + pos, buf, len);
}

void TNtfsVolume::ReadExact(uint64_t pos, void* buf, size_t len) const {
  if (ReadAt(pos, buf, len) != len)
    throw std::runtime_error("could not read " + std::to_string(len) + " bytes at volume position " +
                             std::to_string(pos));
}

// Reads part of the $MFT file through the extents known so far.
void TNtfsVolume::ReadMftBytes(uint64_t fileOffset, uint8_t* buf, size_t len) const {
  const uint64_t cs = FVolData.BytesPerCluster;
  // Each pass reads as much as fits in the extent that holds the current cluster, so a read
  // crossing extents splits into pieces. find_if needs no order, so extents appended but not yet
  // sorted also count.
  while (len > 0) {
    const uint64_t vcn = fileOffset / cs;
    auto it = std::find_if(FExtents.begin(), FExtents.end(), [&](const TMFT_EXTENTS& x) {
      return static_cast<uint64_t>(x.VCNStart) <= vcn &&
             vcn < static_cast<uint64_t>(x.VCNStart + x.VCNLength);
    });
    if (it == FExtents.end())
      throw std::runtime_error("$MFT byte " + std::to_string(fileOffset) + " lies in no extent");
    // With cluster size 4096, extent VCN 2, length 3, LCN 100 and fileOffset 9000: inExtent is
    // 20480 − 9000 = 11480, and pos is 409600 + (9000 − 8192) = 410408.
    const uint64_t inExtent = static_cast<uint64_t>(it->VCNStart + it->VCNLength) * cs - fileOffset;
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(len, inExtent));
    const uint64_t pos = static_cast<uint64_t>(it->LCN) * cs + (fileOffset - static_cast<uint64_t>(it->VCNStart) * cs);
    ReadExact(pos, buf, piece);
    buf += piece;
    fileOffset += piece;
    len -= piece;
  }
}

bool TNtfsVolume::ReadFileRecord(uint64_t recno, uint8_t* record) const {
  const size_t size = FVolData.BytesPerFileRecordSegment;
  // The size check avoids dividing by zero, and the record must lie wholly inside the $MFT's data
  // size.
  if (size == 0 || recno >= FMftDataSize / size) return false;
  try {
    ReadMftBytes(recno * size, record, size);
  } catch (const std::exception&) {
    return false;
  }
  if (std::memcmp(record, "FILE", 4) != 0 || !ntfs::ApplyFixups(record, size)) return false;
  // The flags word at offset 22 says whether the record is in use.
  if (!(ntfs::Get16(record + 22) & ntfs::kRecordInUse)) return false;
  // Zeroing bytes 6–7 sets the update sequence count to 0, so a later ApplyFixups on this buffer
  // treats it as already fixed up.
  record[6] = record[7] = 0;
  return true;
}

void TNtfsVolume::ReadStream(const std::vector<TMFT_EXTENTS>& extents, uint64_t length,
                             std::vector<uint8_t>& out) const {
  const uint64_t cs = FVolData.BytesPerCluster;
  // Each extent's bytes are copied at its file offset and cut at length. With cluster size 4096,
  // length 5000 and an extent at VCN 1, only 904 bytes are read.
  out.assign(static_cast<size_t>(length), 0);  // clusters no run maps read as zeros
  for (const TMFT_EXTENTS& x : extents) {
    const uint64_t start = static_cast<uint64_t>(x.VCNStart) * cs;
    if (start >= length) continue;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(x.VCNLength) * cs, length - start);
    ReadExact(static_cast<uint64_t>(x.LCN) * cs, out.data() + start, static_cast<size_t>(n));
  }
}

void TNtfsVolume::LoadMftRecordAndExtents() {
  const size_t size = FVolData.BytesPerFileRecordSegment;
  const uint64_t cs = FVolData.BytesPerCluster;
  const int64_t totalClusters = FVolData.TotalClusters;
  std::vector<uint8_t> rec(size);
  // FExtents is still empty here, so record 0 is read directly at MftStartLcn from the boot
  // sector.
  ReadExact(static_cast<uint64_t>(FVolData.MftStartLcn) * cs, rec.data(), size);
  if (std::memcmp(rec.data(), "FILE", 4) != 0) Damaged("$MFT record 0 is not a file record");
  if (!ntfs::ApplyFixups(rec.data(), size)) Damaged("$MFT record 0: bad update sequence");
  std::vector<ntfs::TAttribute> attrs;
  try {
    attrs = ntfs::ListAttributes(rec.data(), size);
  } catch (const std::exception& e) {
    Damaged(std::string("$MFT record 0: ") + e.what());
  }
  const ntfs::TAttribute* data = FindUnnamedData(attrs);
  if (!data || !data->NonResident || data->LowestVcn != 0) Damaged("$MFT record 0 has no non-resident data attribute");
  // Data size may not exceed the volume, and initialized ≤ data ≤ allocated must hold.
  if (data->DataSize > FSize || data->InitializedSize > data->DataSize || data->DataSize > data->AllocatedSize)
    Damaged("$MFT data size " + std::to_string(data->DataSize) + " / valid data length " +
            std::to_string(data->InitializedSize) + " out of range");
  FMftDataSize = data->DataSize;
  FVolData.MftValidDataLength = static_cast<int64_t>(data->InitializedSize);

  try {
    ntfs::DecodeRunList(data->Runs, data->RunsLength, 0, totalClusters, FExtents);
  } catch (const std::exception& e) {
    Damaged(std::string("$MFT data runs: ") + e.what());
  }
  // The record's first run must agree with the boot sector's MftStartLcn.
  if (FExtents.empty() || FExtents.front().VCNStart != 0 || FExtents.front().LCN != FVolData.MftStartLcn)
    Damaged("$MFT data runs do not start at the $MFT's first cluster");

  // A fragmented $MFT continues its runs in extension records named by its attribute
  // list. A damaged list costs only the extents it names: those records are then
  // reported unreadable and the rest of the table is still read.
  const std::vector<TMFT_EXTENTS> ownExtents = FExtents;
  try {
    for (const auto& a : attrs)
      if (a.Type == ntfs::kAttrAttributeList) AddExtentsFromAttributeList(a);
    // Pieces from extension records are appended in record-number order, so sorting by VCN
    // restores file order before the overlap check.
    std::sort(FExtents.begin(), FExtents.end(),
              [](const TMFT_EXTENTS& a, const TMFT_EXTENTS& b) { return a.VCNStart < b.VCNStart; });
    for (size_t i = 1; i < FExtents.size(); ++i)
      if (FExtents[i].VCNStart < FExtents[i - 1].VCNStart + FExtents[i - 1].VCNLength)
        Damaged("$MFT data runs overlap");
  } catch (const std::exception& e) {
    // Any failure rolls back to record 0's own extents and keeps the reason for ExtentsError
    // instead of throwing.
    FExtents = ownExtents;
    FExtentsError = e.what();
  }
}

void TNtfsVolume::AddExtentsFromAttributeList(const ntfs::TAttribute& list) {
  const size_t size = FVolData.BytesPerFileRecordSegment;
  const int64_t totalClusters = FVolData.TotalClusters;
  std::vector<uint8_t> listBytes;
  // A resident list is copied from the record. A non-resident one is read through its own runs,
  // capped at 256 KiB before reading.
  if (!list.NonResident) {
    listBytes.assign(list.Value, list.Value + list.ValueLength);
  } else {
    if (list.DataSize > kMaxAttributeList) Damaged("$MFT attribute list larger than 256 KiB");
    std::vector<TMFT_EXTENTS> listExtents;
    ntfs::DecodeRunList(list.Runs, list.RunsLength, 0, totalClusters, listExtents);
    ReadStream(listExtents, list.DataSize, listBytes);
  }
  // A std::set removes duplicate holders and visits them in ascending record order.
  std::set<uint64_t> holders;
  for (const auto& e : ntfs::ParseAttributeListValue(listBytes.data(), listBytes.size()))
    if (e.Type == ntfs::kAttrData && e.NameLength == 0 && e.RecordNumber != kFirstMftRecord)
      holders.insert(e.RecordNumber);
  // The extension records are read through the extents known so far; NTFS keeps them
  // in the part of the table that the base record maps.
  std::vector<uint8_t> ext(size);
  for (uint64_t holder : holders) {
    const std::string what = "$MFT extension record " + std::to_string(holder);
    if (holder >= FMftDataSize / size) Damaged(what + " lies beyond the $MFT");
    ReadMftBytes(holder * size, ext.data(), size);
    // The low 48 bits of the base reference at offset 32 must name record 0, so that only $MFT's
    // own extension records add extents.
    if (std::memcmp(ext.data(), "FILE", 4) != 0 || !ntfs::ApplyFixups(ext.data(), size) ||
        (ntfs::Get64(ext.data() + 32) & ntfs::kRecNoMask) != kFirstMftRecord)
      Damaged(what + " is damaged or does not belong to the $MFT");
    for (const auto& piece : ntfs::ListAttributes(ext.data(), size))
      if (piece.Type == ntfs::kAttrData && piece.NameLength == 0 && piece.NonResident)
        ntfs::DecodeRunList(piece.Runs, piece.RunsLength,
                            static_cast<int64_t>(std::min<uint64_t>(piece.LowestVcn, INT64_MAX)),
                            totalClusters, FExtents);
  }
}

int64_t TNtfsVolume::CountFreeClusters() const {
  const uint64_t totalClusters = static_cast<uint64_t>(FVolData.TotalClusters);
  if (!FMountPoint.empty()) {
    struct statvfs sv {};
    // For example, f_bfree 1000 with f_frsize 4096 on 4096-byte clusters gives 1000, capped at the
    // total. If statvfs fails, the count falls back to $Bitmap.
    if (::statvfs(FMountPoint.c_str(), &sv) == 0 && FVolData.BytesPerCluster != 0)
      return static_cast<int64_t>(std::min<uint64_t>(
          totalClusters, static_cast<uint64_t>(sv.f_bfree) * sv.f_frsize / FVolData.BytesPerCluster));
  }
  // Unmounted: count the set bits of $Bitmap, one bit per cluster, a piece at a time
  // (the bitmap of a large volume runs to hundreds of megabytes).
  std::vector<uint8_t> rec(FVolData.BytesPerFileRecordSegment);
  if (!ReadFileRecord(kBitmapRecord, rec.data())) Damaged("$Bitmap record cannot be read");
  // Rounds up, so 10 clusters need 2 bytes.
  const uint64_t bytes = (totalClusters + 7) / 8;
  uint64_t used = 0;
  auto countBits = [&](const uint8_t* p, uint64_t firstByte, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = p[i];
      const uint64_t byteNo = firstByte + i;
      // Bits past the last cluster are masked off. With 10 clusters, byte 1 is ANDed with (1<<2) −
      // 1 = 3, which keeps clusters 8 and 9.
      if (byteNo * 8 + 8 > totalClusters) b &= static_cast<uint8_t>((1u << (totalClusters - byteNo * 8)) - 1);
      used += static_cast<unsigned>(std::popcount(b));
    }
  };
  try {
    const auto attrs = ntfs::ListAttributes(rec.data(), rec.size());
    const ntfs::TAttribute* data = FindUnnamedData(attrs);
    if (!data) Damaged("no data attribute");
    if (!data->NonResident) {
      if (data->ValueLength < bytes) Damaged("smaller than the volume");
      countBits(data->Value, 0, static_cast<size_t>(bytes));
    } else {
      if (data->DataSize < bytes) Damaged("smaller than the volume");
      std::vector<TMFT_EXTENTS> extents;
      ntfs::DecodeRunList(data->Runs, data->RunsLength, 0, FVolData.TotalClusters, extents);
      const uint64_t cs = FVolData.BytesPerCluster;
      std::vector<uint8_t> chunk(1 << 20);
      // Reads go 1 MiB at a time and stop at the bitmap's needed length. Clusters no run maps add
      // no used bits.
      for (const TMFT_EXTENTS& x : extents) {
        uint64_t at = static_cast<uint64_t>(x.VCNStart) * cs;
        const uint64_t end = std::min<uint64_t>(bytes, at + static_cast<uint64_t>(x.VCNLength) * cs);
        uint64_t pos = static_cast<uint64_t>(x.LCN) * cs;
        while (at < end) {
          const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - at));
          ReadExact(pos, chunk.data(), n);
          countBits(chunk.data(), at, n);
          at += n;
          pos += n;
        }
      }
    }
  } catch (const std::exception& e) {
    Damaged(std::string("$Bitmap: ") + e.what());
  }
  // used is capped at the total, so the unsigned subtraction cannot wrap.
  return static_cast<int64_t>(totalClusters - std::min(used, totalClusters));
}

bool LooksLikeNtfsVolume(const std::string& path, uint64_t offset) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Folders and block devices are accepted without reading. Only regular files are probed for the
  // boot sector signature at offset.
  if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode)) return false;
  try {
    TReadOnlyFile f(path);
    uint8_t boot[kBootSectorSize];
    return f.ReadAt(offset, boot, sizeof boot) == sizeof boot && HasNtfsSignature(boot);
  } catch (const std::exception&) {
    return false;
  }
}
