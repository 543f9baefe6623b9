// Decoding one raw NTFS file record into a TMftEntry.
//
// Every offset and length in a record comes from the volume and is untrusted: each read
// is checked against the attribute and the record end, and a record that lies is cut
// short or skipped, never read past. Parent and base numbers at or beyond the table
// size are not trusted either (they would otherwise size the index arrays).
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/fold_table.h"
#include "base/saturating.h"
#include "engine/mft/record_fixups.h"
#include "engine/store/ntfs_files.h"
#include "platform/ntfs_layout.h"

namespace {

constexpr uint32_t ATTR_STANDARD_INFORMATION = 0x10;
constexpr uint32_t ATTR_ATTRIBUTE_LIST = 0x20;
constexpr uint32_t ATTR_FILE_NAME = 0x30;
constexpr uint32_t ATTR_DATA = 0x80;
constexpr uint32_t ATTR_END = 0xFFFFFFFF;
constexpr uint8_t NAMESPACE_DOS = 2;
// Days from 1601-01-01 (FILETIME epoch) to 1899-12-30 (TDateTime epoch).
constexpr double kFileTimeEpochDays = 109205.0;

// Cluster counts and sizes come from the volume: a lying run list must not wrap them
// round to something small (SaturatingAdd).
uint64_t BytesOfClusters(uint64_t clusters, uint32_t clusterSize) {
  uint64_t bytes;
  return __builtin_mul_overflow(clusters, uint64_t{clusterSize}, &bytes) ? UINT64_MAX : bytes;
}
// TotDataRunClusters keeps its 32 bits; a count beyond them stays at the largest value.
// Sizes never come from it but from the 64-bit counts.
void AddClusters(uint32_t& field, uint64_t clusters) {
  field = static_cast<uint32_t>(std::min<uint64_t>(SaturatingAdd(field, clusters), UINT32_MAX));
}

TDateTime FileTimeToDateTime(uint64_t ft) {
  // Values the system cannot convert come out as the FILETIME epoch itself.
  if (ft >= 0x8000000000000000ull) return -kFileTimeEpochDays;
  return static_cast<double>(ft) / 864000000000.0 - kFileTimeEpochDays;
}

}  // namespace

uint64_t TNTFS_FILES::TrustedRecNo(uint64_t recno) const {
  recno &= RECNO_MASK;
  return recno < FRecordLimit ? recno : 0;
}

TMftEntry* TNTFS_FILES::BaseEntry(uint64_t baseRecNo) const {
  if (auto it = FIndexFileList.find(baseRecNo); it != FIndexFileList.end()) return it->second;
  if (auto it = FExFileList.find(baseRecNo); it != FExFileList.end()) return it->second;
  return MftState(FileEntry(baseRecNo));
}

void TNTFS_FILES::FreeLinks(TLinkList& links) {
  for (TLinkEntry& l : links) DisposeRecord(l.Rec);
  links.clear();
}

uint64_t TNTFS_FILES::DecodeDataRuns(TMftDecodeEntry& rec, const uint8_t* record, size_t pos, size_t end,
                                     bool keepRuns) {
  rec.NumDataRuns = 0;
  rec.TotDataRunClusters = 0;
  uint64_t clusters = 0;
  std::vector<TDATA_RUN> runs;
  while (pos < end) {
    const uint8_t header = record[pos];
    const unsigned lenBytes = header & 0x0F, offBytes = header >> 4;
    if (header == 0 || lenBytes > 8 || offBytes > 8) break;
    if (pos + 1 + lenBytes + offBytes > end) break;  // the run would run off the attribute
    uint64_t length = 0, offset = 0;
    std::memcpy(&length, record + pos + 1, lenBytes);
    std::memcpy(&offset, record + pos + 1 + lenBytes, offBytes);
    if (offBytes > 0 && offBytes < 8 && (record[pos + lenBytes + offBytes] & 0x80))
      offset |= ~uint64_t{0} << (8 * offBytes);
    const bool first = rec.NumDataRuns == 0;
    const auto signedOffset = static_cast<int64_t>(offset);
    ++rec.NumDataRuns;
    // Sparse runs (no offset) occupy nothing; neither does a first run that points
    // before the volume start.
    if (offBytes != 0 && !(first && signedOffset < 0)) clusters = SaturatingAdd(clusters, length);
    if (keepRuns) runs.push_back(TDATA_RUN{length, signedOffset, !first});
    pos += 1 + lenBytes + offBytes;
  }
  if (keepRuns && !runs.empty()) {
    if (!rec.Arrays) rec.Arrays = new TRecordArrays;
    rec.Arrays->DataRuns = std::move(runs);
  }
  AddClusters(rec.TotDataRunClusters, clusters);
  return clusters;
}

void TNTFS_FILES::ParseAttributeList(TMftDecodeEntry& rec, const uint8_t* record, size_t pos,
                                     size_t len) {
  const size_t end = pos + len;
  std::vector<TATTRIB_RECORD> entries;
  while (pos + 24 <= end) {
    const uint32_t type = ntfs::Get32(record + pos);
    const uint16_t entryLen = ntfs::Get16(record + pos + 4);
    if (type == ATTR_END || entryLen == 0) break;
    entries.push_back(TATTRIB_RECORD{type, ntfs::Get64(record + pos + 16)});
    pos += entryLen;
  }
  if (!rec.Arrays) rec.Arrays = new TRecordArrays;
  rec.Arrays->AttribList = std::move(entries);
  rec.NumAttrib = static_cast<int32_t>(rec.Arrays->AttribList.size());
}

bool TNTFS_FILES::DecodeFileRecord(uint8_t* buffer, TMftDecodeEntry& rec, uint64_t recno,
                                   TLinkList& links, bool keepRuns, bool oos) {
  links.clear();
  rec = TMftDecodeEntry{};
  bool sizeSeen = false, hasAttributeList = false;
  const size_t recSize = FVolData.BytesPerFileRecordSegment;
  if (recSize < 48 || std::memcmp(buffer, "FILE", 4) != 0) return false;

  // Fix-ups; records the reading thread or a single-record read prepared already have
  // an array count of 0 and pass through untouched.
  if (!oos && !ApplyRecordFixups(buffer, recSize)) return false;

  rec.RecNo = recno;
  rec.BaseFileRec = ntfs::Get64(buffer + 32);
  const uint64_t baseNo = rec.BaseFileRec & RECNO_MASK;
  if (rec.BaseFileRec != 0 && baseNo >= FRecordLimit) return false;  // base beyond the table

  if (!oos && (rec.BaseFileRec & 0xFFFFFFFFull) > recno) {
    // An extension record whose base has not been read yet: decode it after the pass.
    auto parked = std::make_unique<uint8_t[]>(recSize + 8);
    std::memcpy(parked.get(), &recno, 8);
    std::memcpy(parked.get() + 8, buffer, recSize);
    FOOSFileList.push_back(std::move(parked));
    return false;
  }

  rec.FileRecFlags = ntfs::Get16(buffer + 22);
  if (!(rec.FileRecFlags & FRF_IN_USE)) return false;

  const uint32_t bytesPerCluster = FVolData.BytesPerCluster;
  size_t pos = ntfs::Get16(buffer + 20);
  while (pos + 8 <= recSize) {
    const uint8_t* a = buffer + pos;
    const uint32_t type = ntfs::Get32(a);
    const uint32_t len = ntfs::Get32(a + 4);
    if (type == ATTR_END || len == 0 || pos + len >= recSize) break;
    if (len < 24) break;  // shorter than any attribute header: the record lies
    const size_t attrEnd = pos + len;
    const bool nonResident = a[8] != 0;
    const bool named = a[9] != 0;
    // Resident value bounds, checked once for the cases that read a value.
    const uint32_t valueLen = ntfs::Get32(a + 16);
    const size_t valueOfs = ntfs::Get16(a + 20);
    const bool valueFits = !nonResident && valueOfs <= len && valueLen <= len - valueOfs;
    const uint8_t* v = a + valueOfs;

    // A resident value that does not fit its attribute lies about its length too, and a
    // 1 KiB record cannot hold a 4 GiB file: such data is skipped like any lying value.
    if (type == ATTR_DATA && (nonResident || (!named && valueFits))) {
      if (nonResident) {
        if (len < 64) break;
        if (!named) {
          rec.FileSize = ntfs::Get64(a + 48) & RECNO_MASK;
          rec.HasFileSizeFlags |= HFS_SIZE_FROM_DATA;
          sizeSeen = true;
        }
        const size_t runsAt = pos + ntfs::Get16(a + 32);
        uint64_t clusters = 0;
        if (runsAt < attrEnd) clusters = DecodeDataRuns(rec, buffer, runsAt, attrEnd, keepRuns);
        else rec.TotDataRunClusters = 0, rec.NumDataRuns = 0;
        rec.AllocSize = SaturatingAdd(rec.AllocSize, BytesOfClusters(clusters, bytesPerCluster));
        if (clusters > 0) {
          sizeSeen = true;
          rec.HasFileSizeFlags |= HFS_ALLOC_FROM_RUNS;
        }
      } else {
        rec.FileSize = valueLen;
        rec.AllocSize = 0;
        rec.HasFileSizeFlags = HFS_BOTH;
        sizeSeen = true;
      }
      for (TLinkEntry& l : links) {
        if (rec.HasFileSizeFlags & HFS_ALLOC_FROM_RUNS) l.Rec->AllocSize = rec.AllocSize;
        if (rec.HasFileSizeFlags & HFS_SIZE_FROM_DATA) l.Rec->FileSize = rec.FileSize;
        l.Rec->HasFileSizeFlags |= rec.HasFileSizeFlags;
        if (rec.CreatedDate > 0) l.Rec->CreatedDate = rec.CreatedDate;
        if (rec.ModifiedDate > 0) l.Rec->ModifiedDate = rec.ModifiedDate;
        if (rec.LastAccessDate > 0) l.Rec->LastAccessDate = rec.LastAccessDate;
      }
    } else if (type == ATTR_STANDARD_INFORMATION && valueFits && valueLen >= 36) {
      rec.CreatedDate = FileTimeToDateTime(ntfs::Get64(v));
      rec.ModifiedDate = FileTimeToDateTime(ntfs::Get64(v + 8));
      rec.LastAccessDate = FileTimeToDateTime(ntfs::Get64(v + 24));
      rec.DOSAttrib = ntfs::Get32(v + 32);
    } else if (type == ATTR_FILE_NAME && valueFits && valueLen >= 66) {
      const uint8_t nameLen = v[64], nameSpace = v[65];
      if (nameSpace != NAMESPACE_DOS && nameLen != 0 && 66u + 2u * nameLen <= valueLen) {
        // Reused per thread: most names are too long for the string's inline buffer, and
        // an allocation per record shows in the time of a whole-table read.
        thread_local std::u16string name;
        name.resize(nameLen);
        std::memcpy(name.data(), v + 66, 2u * nameLen);
        const uint64_t p = TrustedRecNo(ntfs::Get64(v));
        const uint64_t recParent = rec.ParentRec & RECNO_MASK;
        const bool differs = rec.Filename == nullptr || FFold->CompareNames(name.c_str(), rec.Filename) != 0;
        const bool furtherName = (p != recParent && p != 0 && recParent != 0) ||
                                 (rec.BaseFileRec != 0 && p != 0 && (p != recParent || differs)) ||
                                 (rec.BaseFileRec == 0 && differs && rec.Filename != nullptr);
        if (furtherName) {
          std::u16string folded = name;
          FFold->FoldString(folded);
          bool known = false;
          for (const TLinkEntry& l : links) known |= l.Parent == p && l.FoldedName == folded;
          if (!known) {
            if (rec.ParentRec == 0) rec.ParentRec = p;
            TMftEntry* link = NewMftEntry();
            *link = rec;  // the entry's part only: the runs stay with `rec`
            link->Filename = nullptr;
            link->ParentRec = p;
            SetRecordName(link, name);
            if (rec.BaseFileRec != 0) {
              if (const TMftEntry* base = BaseEntry(baseNo)) {
                link->DOSAttrib = base->DOSAttrib;
                link->FileRecFlags = base->FileRecFlags;
                link->FileSize = base->FileSize;
                link->AllocSize = base->AllocSize;
                link->HasFileSizeFlags = base->HasFileSizeFlags;
                if (base->CreatedDate > 0) link->CreatedDate = base->CreatedDate;
                if (base->ModifiedDate > 0) link->ModifiedDate = base->ModifiedDate;
                if (base->LastAccessDate > 0) link->LastAccessDate = base->LastAccessDate;
              }
            }
            link->DoNotCountFlag = true;
            links.push_back(TLinkEntry{p, std::move(folded), link});
          }
        }
        if (rec.Filename == nullptr) SetRecordName(&rec, name);
        if (rec.ParentRec == 0) rec.ParentRec = p;
      }
    } else if (type == ATTR_ATTRIBUTE_LIST) {
      hasAttributeList = true;
      if (valueFits && valueLen != 0) ParseAttributeList(rec, buffer, pos + valueOfs, valueLen);
    }
    pos = attrEnd;
  }

  // The table's own record always sits in the root folder. Spread over extension
  // records, it may keep its name in one of them (ntfs-3g does so); it still belongs in
  // the root, and that extension record names it later. Without this the nameless base
  // record would be dropped as a reserved one, and the table's size lost with it.
  if (recno == 0 && rec.BaseFileRec == 0 && rec.ParentRec == 0 && hasAttributeList)
    rec.ParentRec = TrustedRecNo(ROOT_RECNO);

  if (rec.BaseFileRec != 0) {
    rec.IndexMe = true;
    if (TMftEntry* base = BaseEntry(baseNo)) {
      AddClusters(base->TotDataRunClusters, rec.TotDataRunClusters);
      base->AllocSize = SaturatingAdd(base->AllocSize, rec.AllocSize);
    }
  } else if (rec.Arrays && !rec.Arrays->AttribList.empty()) {
    for (const TATTRIB_RECORD& e : rec.Arrays->AttribList) {
      const uint64_t holder = e.FileRef & RECNO_MASK;
      if (e.AttribType != ATTR_DATA || holder == rec.RecNo) continue;
      rec.IndexMe = true;
      if (holder < rec.RecNo || oos) {
        if (auto it = FIndexFileList.find(holder); it != FIndexFileList.end()) {
          AddClusters(rec.TotDataRunClusters, it->second->TotDataRunClusters);
          rec.AllocSize = SaturatingAdd(rec.AllocSize, it->second->AllocSize);
        }
      }
    }
  }

  if (rec.BaseFileRec != 0 && sizeSeen) {
    if (TMftEntry* s = MftState(FileEntry(baseNo))) {
      if ((rec.HasFileSizeFlags & HFS_SIZE_FROM_DATA) &&
          (!(s->HasFileSizeFlags & HFS_SIZE_FROM_DATA) || s->FileSize == 0)) {
        s->FileSize = rec.FileSize;
        s->HasFileSizeFlags |= HFS_SIZE_FROM_DATA;
      }
      if (rec.HasFileSizeFlags & HFS_BOTH) {
        if (auto it = FBaseFileList.find(baseNo); it != FBaseFileList.end())
          for (TMftEntry* other : it->second) {
            if (other == s) continue;
            other->FileSize = s->FileSize;
            other->AllocSize = s->AllocSize;
            other->TotDataRunClusters = s->TotDataRunClusters;
            other->HasFileSizeFlags = s->HasFileSizeFlags;
          }
      }
    }
  }
  return true;
}
