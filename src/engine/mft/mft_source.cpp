// Opening an NTFS volume for an MFT read, and finding records and clusters on it.
//
// The volume layer (platform/ntfs_volume.h) stands in for the system's queries: volume
// data, the $MFT's extents, single records. Here the store takes what it needs: the
// geometry into FVolData, the extents into FMFTExtents, the $MFT's own record (with the
// runs of its extension records among the first 16) into FMFT, and the volume's
// $UpCase table as the store's own fold table. Positions come from the extents when there are any,
// else from FMFT's runs; where neither knows a record, it is read on its own.
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/fold_table.h"
#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "platform/ntfs_volume.h"
#include "platform/read_only_file.h"

namespace {

constexpr uint64_t kUpcaseRecord = 10;
constexpr size_t kUpcaseBytes = 131072;
constexpr size_t kBootRecords = 16;
constexpr uint32_t kAttrData = 0x80;

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

TNTFS_FILES::TNTFS_FILES(TVolumeSourceTag, std::u16string source, bool forceSingleRecordReads,
                         uint64_t offset)
    : FSource(std::move(source)) {
  FUseReadMFTFunction = forceSingleRecordReads;
  OpenVolume(offset);
}

void TNTFS_FILES::DropName(TMFT_RECORD& r) {
  // Names live in the store's allocator, which a scan resets; records kept outside the
  // lists (FMFT, FMFT_UPCASE) must not hold one.
  if (r.Filename) FAlloc.FreeName(r.Filename, NameLength(r));
  r.Filename = nullptr;
  r.FilenameLen = 0;
}

void TNTFS_FILES::OpenVolume(uint64_t offset) {
  const std::string path = NameToBytes(FSource);
  try {
    FVolume = std::make_unique<TNtfsVolume>(path, offset);
  } catch (const TNtfsVolume::TOpenError& e) {
    throw std::runtime_error("Could not open volume " + path + ", Error: " + e.what());
  } catch (const std::exception& e) {
    throw std::runtime_error("Could not get volume data for " + path + ", Error: " + e.what());
  }
  FVolData = FVolume->VolumeData();
  FBytesPerCluster = FVolData.BytesPerCluster;
  FDriveLetter = 0;
  // A mounted volume's tree is rooted where it is mounted, so its paths are real ones;
  // an unmounted device or image is rooted at its own path.
  FRootName = NameFromBytes(FVolume->MountPoint().empty() ? AbsolutePath(path) : FVolume->MountPoint());
  SetPathDelimiter(u'/');

  GetMFTExtents();

  const size_t rs = FVolData.BytesPerFileRecordSegment;
  const uint64_t cs = FVolData.BytesPerCluster;
  std::vector<uint8_t> first(kBootRecords * rs);
  const size_t got = FVolume->ReadAt(static_cast<uint64_t>(FVolData.MftStartLcn) * cs, first.data(), first.size());
  TLinkList links;
  const bool decoded = got >= rs && DecodeFileRecord(first.data(), FMFT, 0, links, true, false);
  FreeLinks(links);
  DropName(FMFT);
  if (!decoded) throw std::runtime_error("Could not decode first MFT record!");

  // Runs of the $MFT held in extension records among the first 16 records.
  if (const auto* list = AttribListOf(FMFT)) {
    for (const TATTRIB_RECORD& e : *list) {
      const uint64_t n = e.FileRef & RECNO_MASK;
      if (e.AttribType != kAttrData || n < 1 || n >= kBootRecords || (n + 1) * rs > got) continue;
      TMftDecodeEntry ext{};
      const bool ok = DecodeFileRecord(first.data() + n * rs, ext, n, links, true, false);
      FreeLinks(links);
      DropName(ext);
      if (!ok) {
        FreeRecordData(&ext);
        break;
      }
      if (const auto* runs = DataRunsOf(ext)) {
        if (!FMFT.Arrays) FMFT.Arrays = new TRecordArrays;
        FMFT.Arrays->DataRuns.insert(FMFT.Arrays->DataRuns.end(), runs->begin(), runs->end());
        FMFT.NumDataRuns += static_cast<int32_t>(runs->size());
      }
      FreeRecordData(&ext);
    }
  }

  // The volume's own upper-case table is what this store compares names with; other
  // stores keep theirs.
  std::vector<uint8_t> upcaseRec(rs);
  const auto pos = RecordPosFromRuns(kUpcaseRecord);
  bool upcaseDecoded = false;
  if (pos && FVolume->ReadAt(pos->Position, upcaseRec.data(), rs) == rs) {
    upcaseDecoded = DecodeFileRecord(upcaseRec.data(), FMFT_UPCASE, kUpcaseRecord, links, true, false);
    FreeLinks(links);
    DropName(FMFT_UPCASE);
  }
  if (!upcaseDecoded) {
    FreeRecordData(&FMFT_UPCASE);
    throw std::runtime_error("Could not decode first MFT Upcase record!");
  }
  std::vector<uint8_t> table(kUpcaseBytes);
  size_t bytesRead = 0;
  LoadFileDirect(FMFT_UPCASE, table.data(), table.size(), bytesRead);
  FreeRecordData(&FMFT_UPCASE);
  if (bytesRead == kUpcaseBytes) {
    std::vector<char16_t> units(kUpcaseBytes / 2);
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(table[2 * i] | (table[2 * i + 1] << 8));
    FFoldOwner = SharedFoldTable(units.data());
    FFold = FFoldOwner.get();
  }
}

void TNTFS_FILES::GetMFTExtents() {
  FMFTExtents = FVolume ? FVolume->MftExtents() : std::vector<TMFT_EXTENTS>{};
  FMFTExtentsAvailable = !FMFTExtents.empty();
}

std::optional<TMFTPos> TNTFS_FILES::ClusterPosFromExtents(uint64_t vcn) const {
  const uint64_t cs = FVolData.BytesPerCluster;
  for (const TMFT_EXTENTS& x : FMFTExtents) {
    const auto start = static_cast<uint64_t>(x.VCNStart), length = static_cast<uint64_t>(x.VCNLength);
    if (vcn >= start && vcn - start < length)
      return TMFTPos{cs * (static_cast<uint64_t>(x.LCN) + (vcn - start)), length - (vcn - start)};
  }
  return std::nullopt;
}

std::optional<TMFTPos> TNTFS_FILES::ClusterPosFromRuns(const TMftDecodeEntry& r, uint64_t vcn) const {
  const auto* runs = DataRunsOf(r);
  if (!runs) return std::nullopt;
  const uint64_t cs = FVolData.BytesPerCluster;
  const auto totalClusters = static_cast<uint64_t>(FVolData.TotalClusters);
  uint64_t s = 0;
  int64_t lcn = 0;
  for (const TDATA_RUN& run : *runs) {
    // Runs come from the volume: a start that points outside it is never a position.
    if (__builtin_add_overflow(run.IsOffset ? lcn : 0, run.Offset, &lcn)) return std::nullopt;
    if (vcn >= s && vcn - s < run.RunLength) {
      const uint64_t at = static_cast<uint64_t>(lcn) + (vcn - s);
      if (lcn < 0 || at < static_cast<uint64_t>(lcn) || (totalClusters != 0 && at >= totalClusters))
        return std::nullopt;
      return TMFTPos{cs * at, run.RunLength - (vcn - s)};
    }
    if (__builtin_add_overflow(s, run.RunLength, &s)) return std::nullopt;
  }
  return std::nullopt;
}

namespace {
// Turns a cluster position into a record position: o is the record's offset inside its
// cluster, and the count is of whole records to the end of the run.
std::optional<TMFTPos> ToRecordPos(std::optional<TMFTPos> cluster, uint64_t o, uint64_t cs, uint64_t rs) {
  if (!cluster) return std::nullopt;
  return TMFTPos{cluster->Position + o, (cluster->Count * cs - o) / rs};
}
}  // namespace

std::optional<TMFTPos> TNTFS_FILES::RecordPosFromExtents(uint64_t recno) const {
  const uint64_t rs = FVolData.BytesPerFileRecordSegment, cs = FVolData.BytesPerCluster;
  if (rs == 0 || cs == 0 || recno > UINT64_MAX / rs) return std::nullopt;
  const uint64_t r = recno * rs;
  return ToRecordPos(ClusterPosFromExtents(r / cs), r % cs, cs, rs);
}

std::optional<TMFTPos> TNTFS_FILES::RecordPosFromRuns(uint64_t recno) const {
  const uint64_t rs = FVolData.BytesPerFileRecordSegment, cs = FVolData.BytesPerCluster;
  if (rs == 0 || cs == 0 || recno > UINT64_MAX / rs) return std::nullopt;
  const uint64_t r = recno * rs;
  return ToRecordPos(ClusterPosFromRuns(FMFT, r / cs), r % cs, cs, rs);
}

bool TNTFS_FILES::ReadMFTRecord(uint64_t recno, uint8_t* buffer, size_t size) {
  if (!FVolume || size < FVolData.BytesPerFileRecordSegment) return false;
  return FVolume->ReadFileRecord(recno, buffer);
}

void TNTFS_FILES::LoadFileDirect(const TMftDecodeEntry& r, uint8_t* buffer, size_t size, size_t& bytesRead) {
  bytesRead = 0;
  if (!FVolume) return;
  const uint64_t cs = FVolData.BytesPerCluster;
  const uint64_t limit = std::min<uint64_t>(size, r.FileSize);
  while (bytesRead < limit) {
    const auto pos = ClusterPosFromRuns(r, bytesRead / cs);
    if (!pos) break;
    const uint64_t o = bytesRead % cs;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(pos->Count * cs - o, limit - bytesRead));
    const size_t got = FVolume->ReadAt(pos->Position + o, buffer + bytesRead, n);
    bytesRead += got;
    if (got < n) break;
  }
}

void TNTFS_FILES::CloseSource() {
  FMFTFile.reset();
  FVolume.reset();
}
