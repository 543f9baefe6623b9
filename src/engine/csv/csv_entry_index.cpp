/*
 * An open-addressing hash set with linear probing. Each slot packs a 32-bit key hash with the
 * 1-based position of the entry in FFiles. Add grows the table before it would pass half full, and
 * Find compares the hashes first and only then the record's parent and name.
 */
#include "engine/csv/csv_entry_index.h"

#include <functional>

TCsvEntryIndex::TKey TCsvEntryIndex::KeyOf(PMFT_RECORD parent, std::u16string_view name) {
  // The parent pointer is multiplied before mixing so that equal names in different folders spread
  // apart; the 64-bit result is then folded to 32 bits by xoring its halves.
  const uint64_t h = std::hash<std::u16string_view>()(name) ^
                     (std::hash<const void*>()(parent) * 0x9E3779B97F4A7C15ull);
  return {parent, name, static_cast<uint32_t>(h ^ (h >> 32))};
}

PMFT_RECORD TCsvEntryIndex::Find(const TKey& key) const {
  if (FSlots.empty()) return nullptr;
  const size_t mask = FSlots.size() - 1;
  // The probe always ends, because the table is kept at most half full and so always has a free
  // slot.
  for (size_t i = key.Hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = FSlots[i];
    if (slot == 0) return nullptr;
    if (slot >> 32 != key.Hash) continue;
    // Positions are stored plus one so that 0 can mean a free slot.
    const PMFT_RECORD r = FFiles[(slot & 0xFFFFFFFFu) - 1];
    if (r->ParentMFTRec == key.Parent &&
        std::u16string_view(r->Filename ? r->Filename : u"", r->Filename ? NameLength(*r) : 0) == key.Name)
      return r;
  }
}

void TCsvEntryIndex::Add(const TKey& key, size_t position) {
  // At most half full, so that a search meets a free slot soon.
  if ((FCount + 1) * 2 > FSlots.size()) Grow();
  Place(uint64_t{key.Hash} << 32 | (position + 1));
  ++FCount;
}

void TCsvEntryIndex::Place(uint64_t slot) {
  const size_t mask = FSlots.size() - 1;
  size_t i = (slot >> 32) & mask;
  while (FSlots[i] != 0) i = (i + 1) & mask;
  FSlots[i] = slot;
}

void TCsvEntryIndex::Grow() {
  // The first growth makes 1024 slots, and each later one doubles the size, so the size stays a
  // power of two and the mask works; rehashing uses only the stored hashes.
  std::vector<uint64_t> old(FSlots.empty() ? 1024 : FSlots.size() * 2, 0);
  old.swap(FSlots);
  for (uint64_t slot : old)
    if (slot != 0) Place(slot);
}
