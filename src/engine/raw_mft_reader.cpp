/*
 * Loads a bare MFT copy by reading the file in blocks of 512 records and passing each record to
 * the store's decoder in record-number order, then running the end steps of an MFT read. The
 * record size comes from the first record's header. The volume data is filled in as if it came
 * from a drive.
 */
#include "engine/raw_mft_reader.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/name_codec.h"
#include "platform/read_only_file.h"

uint32_t GuessRecordSize(const uint8_t* firstRecord, size_t available) {
  if (available >= 32 && std::memcmp(firstRecord, "FILE", 4) == 0) {
    uint32_t allocated;
    std::memcpy(&allocated, firstRecord + 28, 4);
    // Only powers of two from 512 to 65536 are accepted; for example 1024 passes, while 1000 falls
    // back to 1024.
    if (allocated >= 512 && allocated <= 65536 && (allocated & (allocated - 1)) == 0)
      return allocated;
  }
  return 1024;
}

void LoadRawMFTFile(TNTFS_FILES& store, const std::string& path) {
  TReadOnlyFile file(path);
  const uint64_t size = file.Size();
  uint8_t head[64] = {};
  const size_t got = file.ReadAt(0, head, sizeof head);
  if (got < 48 || std::memcmp(head, "FILE", 4) != 0)
    throw std::runtime_error(path + " does not begin with an MFT file record");

  const uint32_t recSize = GuessRecordSize(head, got);
  store.InitializeDirList();
  store.FVolData.BytesPerFileRecordSegment = recSize;
  store.FVolData.BytesPerCluster = store.FBytesPerCluster;
  // A partial record at the end is ignored: a 10,000-byte file with 1024-byte records gives 9
  // records and 9216 valid bytes.
  store.FVolData.MftValidDataLength = static_cast<int64_t>(size - size % recSize);
  store.NumMFTRecords = static_cast<int64_t>(size / recSize);
  store.SetRecordLimit(size / recSize);
  store.FRootName = NameFromBytes(path);
  store.SetPathDelimiter(u'/');
  store.FFileList.reserve(size / recSize);

  constexpr size_t kBlockRecords = 512;
  std::vector<uint8_t> block(kBlockRecords * recSize);
  const uint64_t total = size / recSize;
  for (uint64_t next = 0; next < total && !store.Cancelled();) {
    // The last block may be shorter: 1300 records are read as 512, 512 and 276.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kBlockRecords, total - next));
    if (file.ReadAt(next * recSize, block.data(), count * recSize) != count * recSize)
      throw std::runtime_error("Did not read correct number of bytes");
    for (size_t i = 0; i < count; ++i) store.ProcessRecord(block.data() + i * recSize, next + i, false);
    next += count;
  }
  // Parked out-of-order records are merged before orphans are removed; the hard-link temporaries
  // are released last.
  store.ProcessOutOfSequenceRecords();
  store.RemoveOrphans();
  store.FreeFreemeList();
  store.MFTRoot = store.FFileList.empty() ? nullptr : store.FFileList.front();
}
