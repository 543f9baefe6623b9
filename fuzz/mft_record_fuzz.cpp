// Feeds arbitrary bytes to the MFT record decoder and merge as up to 32 records of
// 1 KiB, each preceded by its record number (2 bytes), in input order, then runs the end
// steps and the folder totals. Nothing may read outside a record or size an array from
// a number the records give.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/store/ntfs_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRecord = 1024, kItem = 2 + kRecord;
  const size_t count = (size + kItem - 1) / kItem;
  if (count == 0 || count > 32) return 0;
  std::vector<uint8_t> items(count * kItem, 0);
  std::memcpy(items.data(), data, size);
  auto recnoOf = [&](size_t i) { return uint64_t{items[i * kItem]} | uint64_t{items[i * kItem + 1]} << 8; };
  auto recordOf = [&](size_t i) { return items.data() + i * kItem + 2; };

  TNTFS_FILES store(u"/fuzz", false);
  store.FVolData.BytesPerFileRecordSegment = kRecord;
  store.FVolData.BytesPerCluster = 4096;
  store.FVolData.TotalClusters = 1 << 20;
  store.SetRecordLimit(1 << 16);
  try {
    // The first record once more as a $MFT's own, runs kept, and positions from them.
    std::vector<uint8_t> copy(recordOf(0), recordOf(0) + kRecord);
    TLinkList links;
    TMftDecodeEntry mft{};
    if (store.DecodeFileRecord(copy.data(), mft, 0, links, true, false))
      for (uint64_t vcn = 0; vcn < 64; vcn += 7) (void)store.ClusterPosFromRuns(mft, vcn);
    for (TLinkEntry& l : links) store.DisposeRecord(l.Rec);
    store.FreeRecordData(&mft);
    for (size_t i = 0; i < count; ++i) store.ProcessRecord(recordOf(i), recnoOf(i), false);
    store.ProcessOutOfSequenceRecords();
  } catch (const std::exception&) {
    // A failure of the merge ends the scan with an error; the end steps still run.
  }
  store.RemoveOrphans();
  store.FreeFreemeList();
  store.MFTRoot = store.RootFolder();
  store.CalculateDirSizes(true, false, false, false, false);
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(store.MFTRoot, index, store.FoldTable());
  for (const TMFT_RECORD* r : store.FFileList)
    if (r) (void)store.GetFullPath(r);
  return 0;
}
