// The CSV/TSV import on arbitrary text: it must never crash, hang or read out of
// bounds, and what it builds must be a store every later step can work on. The first
// byte picks the separator (odd: tab) so that both kinds of file are explored.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/csv/csv_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? '\t' : ',';
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  TNTFS_FILES store(u"/fuzz/input.csv", true);
  TCsvRowReader reader(text, separator);
  TCsvImporter importer(store);
  const bool ok = importer.Run(reader, text.size());
  store.MFTRoot = store.FFileList.empty() ? nullptr : store.FFileList.front();
  if (!ok) return 0;

  // What the scan thread and the views do next.
  store.CalculateDirSizes(true, true, importer.HasFiles, false, false);
  int index = 1;
  TNTFS_FILES::SetNameSortIndex(store.MFTRoot, index);
  for (PMFT_RECORD r : store.FFileList)
    if (r) (void)store.GetFullPath(r);
  return 0;
}
