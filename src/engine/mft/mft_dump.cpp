// Reading and writing .MFT dump files (layout in mft_dump.h).
//
// A dump is untrusted: the trailer's geometry is checked before it sizes anything (a
// record or cluster size must be a power of two in range), a file shorter than a
// trailer is not read before its start, and the record count used to size arrays is
// never more than the file holds. The table itself then goes through the same reading
// pipeline as a volume (mft_read.cpp).
#include "base/ascii_case.h"
#include "engine/mft/mft_dump.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "platform/ntfs_volume.h"
#include "platform/read_only_file.h"

namespace {

constexpr size_t kTransferBytes = 2 * 1024 * 1024;

bool PowerOfTwoIn(uint64_t v, uint64_t lo, uint64_t hi) { return v >= lo && v <= hi && (v & (v - 1)) == 0; }

void CheckDumpGeometry(const TNTFS_VOLUME_DATA_BUFFER& v, const std::string& file) {
  auto bad = [&](const char* field, uint64_t value, const char* why) {
    throw std::runtime_error("Invalid MFT file " + file + ": " + field + " = " + std::to_string(value) + " " + why);
  };
  if (!PowerOfTwoIn(v.BytesPerFileRecordSegment, 256, 65536))
    bad("BytesPerFileRecordSegment", v.BytesPerFileRecordSegment, "is not a power of two from 256 to 65536");
  if (!PowerOfTwoIn(v.BytesPerCluster, 256, 2u * 1024 * 1024))
    bad("BytesPerCluster", v.BytesPerCluster, "is not a power of two from 256 to 2 MiB");
  if (v.MftValidDataLength < 0) bad("MftValidDataLength", static_cast<uint64_t>(v.MftValidDataLength), "is negative");
}

char16_t DriveLetterFromByte(uint8_t b) {
  b = AsciiUpper(b);
  return b >= 'A' && b <= 'Z' ? static_cast<char16_t>(b) : u'C';
}

void WriteOrThrow(std::ostream& dest, const void* data, size_t n) {
  dest.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  if (!dest) throw std::runtime_error("Could not write the MFT dump (disk full or write error)");
}

}  // namespace

uint32_t GuessRecordSize(const uint8_t* firstRecord, size_t available) {
  if (available >= 32 && std::memcmp(firstRecord, "FILE", 4) == 0) {
    uint32_t allocated;
    std::memcpy(&allocated, firstRecord + 28, 4);
    if (PowerOfTwoIn(allocated, 256, 65536)) return allocated;
  }
  return 1024;
}

TNTFS_FILES::TNTFS_FILES(TDumpSourceTag, std::u16string MFTFilename) : FSource(MFTFilename) {
  OpenMFTDump(MFTFilename);
}

void TNTFS_FILES::OpenMFTDump(const std::u16string& fileName) {
  const std::string path = NameToBytes(fileName);
  try {
    FMFTFile = std::make_unique<TReadOnlyFile>(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Could not open MFT file: ") + e.what());
  }
  const uint64_t size = FMFTFile->Size();
  FDriveLetter = u'C';
  FVolData = TNTFS_VOLUME_DATA_BUFFER{};
  FVolData.BytesPerFileRecordSegment = 1024;
  FVolData.MftValidDataLength = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
  FVolData.BytesPerCluster = FBytesPerCluster;
  FVolData.BytesPerSector = 512;
  FVOLDATAFLAG = false;
  FDumpDataBytes = size;

  // The trailer is looked for only where the file is long enough to hold it.
  uint8_t tail[kDumpTrailerV2Size];
  if (size >= kDumpTrailerV1Size && FMFTFile->ReadAt(size - kDumpTrailerV1Size, tail, kDumpTrailerV1Size) == kDumpTrailerV1Size &&
      std::memcmp(tail, kDumpTrailerV1, 7) == 0) {
    std::memcpy(&FVolData, tail + 7, sizeof FVolData);
    FVOLDATAFLAG = true;
    FDumpDataBytes = size - kDumpTrailerV1Size;
  } else if (size >= kDumpTrailerV2Size &&
             FMFTFile->ReadAt(size - kDumpTrailerV2Size, tail, kDumpTrailerV2Size) == kDumpTrailerV2Size &&
             std::memcmp(tail, kDumpTrailerV2, 8) == 0) {
    std::memcpy(&FVolData, tail + 8, sizeof FVolData);
    FVOLDATAFLAG = true;
    FVOLDATADRIVELETTER = static_cast<char16_t>(tail[8 + 96]);
    FDriveLetter = DriveLetterFromByte(tail[8 + 96]);
    FDumpDataBytes = size - kDumpTrailerV2Size;
  }

  uint8_t head[64] = {};
  const size_t got = FMFTFile->ReadAt(0, head, sizeof head);
  if (got < 48 || std::memcmp(head, "FILE", 4) != 0)
    throw std::runtime_error("Invalid MFT file " + path + ": it does not begin with an MFT file record");
  // A bare copy says nothing about its geometry; its first record knows its own size.
  if (!FVOLDATAFLAG) FVolData.BytesPerFileRecordSegment = GuessRecordSize(head, got);
  CheckDumpGeometry(FVolData, path);

  FRootName.clear();  // the root is named after the drive letter: "C:"
  SetPathDelimiter(u'\\');
}

void TNTFS_FILES::SaveFileToStream(const TMftDecodeEntry& mft, std::ostream& dest, bool UseMFTExtents) {
  if (!FVolume) throw std::runtime_error("Only an open NTFS volume can be dumped");
  const uint64_t S = mft.FileSize;
  const uint64_t rs = FVolData.BytesPerFileRecordSegment, cs = FVolData.BytesPerCluster;
  const auto total = static_cast<int64_t>(S);
  ReportProgress(0, 0, total);
  std::vector<uint8_t> buffer(kTransferBytes);
  uint64_t written = 0, k = 0, pieces = 0;
  const bool viaExtents = UseMFTExtents && FMFTExtentsAvailable;
  auto percent = [&] { return S ? static_cast<int>(written * 100 / S) : 100; };

  while (written < S) {
    const auto pos = viaExtents ? ClusterPosFromExtents(k) : ClusterPosFromRuns(mft, k);
    if (!pos) {
      if (mft.RecNo != 0)
        throw std::runtime_error("Could not locate cluster " + std::to_string(k) + " of record " +
                                 std::to_string(mft.RecNo));
      // The rest of the table one record at a time; a record that cannot be read is
      // stored as zeros. A record the last extent ended inside is completed first.
      std::vector<uint8_t> rec(rs);
      uint64_t n = 0;
      for (uint64_t recno = written / rs; recno < S / rs; ++recno) {
        if (!ReadMFTRecord(recno, rec.data(), rec.size())) std::fill(rec.begin(), rec.end(), 0);
        const uint64_t skip = written - recno * rs;
        WriteOrThrow(dest, rec.data() + skip, rs - skip);
        written += rs - skip;
        if (++n % 100 == 0) ReportProgress(percent(), static_cast<int64_t>(written), total);
      }
      break;
    }
    uint64_t left = std::min<uint64_t>(pos->Count * cs, S - written);
    uint64_t at = pos->Position;
    while (left > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      FVolume->ReadExact(at, buffer.data(), n);
      WriteOrThrow(dest, buffer.data(), n);
      written += n;
      at += n;
      left -= n;
      if (++pieces % 100 == 0) ReportProgress(percent(), static_cast<int64_t>(written), total);
    }
    k += pos->Count;
  }

  WriteOrThrow(dest, kDumpTrailerV2, 8);
  WriteOrThrow(dest, &FVolData, sizeof FVolData);
  // Linux volumes have no drive letter; such a dump opens as drive C.
  const char16_t letter = FDriveLetter ? FDriveLetter : u'C';
  const auto letterByte = static_cast<uint8_t>(letter & 0xFF);
  WriteOrThrow(dest, &letterByte, 1);
  dest.flush();
  if (!dest) throw std::runtime_error("Could not write the MFT dump (disk full or write error)");
  ReportProgress(100, total, total);
}
