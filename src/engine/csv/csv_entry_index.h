// Every entry a CSV import has made, by its parent folder and its name: how a row finds
// its folder, and how a path that a file gives twice is noticed. Rows come by the
// million, so a slot holds only the entry's position in the store's FFileList and its
// key's hash (open addressing): a search reads a record only when the hashes agree, and
// growing never reads one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/store/mft_record.h"

class TCsvEntryIndex {
 public:
  struct TKey {
    PMFT_RECORD Parent;  // nil: a root
    std::u16string_view Name;
    uint32_t Hash;
  };

  explicit TCsvEntryIndex(const std::vector<PMFT_RECORD>& files) : FFiles(files) {}

  static TKey KeyOf(PMFT_RECORD parent, std::u16string_view name);
  // The entry with that parent and name, or nil.
  PMFT_RECORD Find(const TKey& key) const;
  // Adds the entry at `position` in the file list under `key`, which it must not hold yet.
  void Add(const TKey& key, size_t position);

 private:
  void Grow();
  void Place(uint64_t slot);

  const std::vector<PMFT_RECORD>& FFiles;
  std::vector<uint64_t> FSlots;  // hash << 32 | position + 1; 0 = free; a power of two long
  size_t FCount = 0;
};
