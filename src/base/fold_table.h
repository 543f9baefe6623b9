// Case- and accent-folding tables behind every case-insensitive name comparison
// (sorting, merging hard links, filters, duplicates).
//
// A table starts from a base mapping of 65536 code units: "upcase.dat" beside the
// program when it is exactly 65536 little-endian code units, else the C library's
// Unicode upper-casing, or an NTFS volume's own $UpCase. Then ASCII and 51 accented
// Latin-1 letters are folded to lower-case unaccented letters.
//
// The process-wide table is built from the default base at start-up and never changes
// while scans run. A store that reads a volume compares its own names with a table made
// from that volume's $UpCase; such tables are immutable and shared: stores of volumes
// with the same $UpCase hold one table object between them.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The first eight folded code units of a name as two numbers that order as the names
// do: where two keys differ they decide, equal keys need the names compared. Sorts
// gather the keys once and so rarely go back to the names themselves.
struct TNameSortKey {
  uint64_t Head = 0;  // units 0-3, the first in the highest bits; 0 past the end
  uint64_t Tail = 0;  // units 4-7
  auto operator<=>(const TNameSortKey&) const = default;
};

class TFoldTable {
 public:
  // From a base mapping of 65536 code units, with the adjustments applied.
  explicit TFoldTable(const char16_t* base) { Build(base); }
  TFoldTable(const TFoldTable&) = delete;
  TFoldTable& operator=(const TFoldTable&) = delete;

  char16_t Fold(char16_t c) const { return FUnits[c]; }
  void FoldString(char16_t* s, size_t len) const;
  void FoldString(std::u16string& s) const { FoldString(s.data(), s.size()); }
  // Code-unit comparison through the table of two NUL-terminated names; nil sorts first.
  int CompareNames(const char16_t* a, const char16_t* b) const;
  // The key of a NUL-terminated name (nil: the key of ""). Only the terminator folds to
  // 0, so a name that ends orders before every longer one, as CompareNames has it.
  TNameSortKey NameKey(const char16_t* name) const {
    TNameSortKey key;
    int units = 0;
    for (; name && units < 8 && name[units] != 0; ++units)
      (units < 4 ? key.Head : key.Tail) |= uint64_t{FUnits[name[units]]} << (16 * (3 - units % 4));
    return key;
  }
  bool SameUnits(const TFoldTable& other) const { return FUnits == other.FUnits; }

  // Replaces the mapping in place. Only for the process-wide table at start-up, while
  // no other thread compares names.
  void Build(const char16_t* base);

 private:
  std::array<char16_t, 65536> FUnits;
};
using PFoldTable = std::shared_ptr<const TFoldTable>;

namespace fold_detail {
extern TFoldTable gProcessTable;
}

// The process-wide table: for walks, imports, filters and comparisons across stores.
inline const TFoldTable& ProcessFoldTable() { return fold_detail::gProcessTable; }

// The table made from a volume's $UpCase (65536 code units): the one object already in
// use for the same folded units, else a new one.
PFoldTable SharedFoldTable(const char16_t* upcase);

// Rebuilds the process-wide table from the default base mapping. It is built before
// main runs; call this only at start-up, before any scan, e.g. after
// SetUpcaseFileFolder.
void InitFoldTable();

// Where InitFoldTable looks for "upcase.dat"; defaults to the program's own folder.
void SetUpcaseFileFolder(const std::string& folder);

// The process-wide table's operations.
inline char16_t FoldChar(char16_t c) { return ProcessFoldTable().Fold(c); }
inline void FoldString(char16_t* s, size_t len) { ProcessFoldTable().FoldString(s, len); }
inline void FoldString(std::u16string& s) { ProcessFoldTable().FoldString(s); }
inline int CompareNames(const char16_t* a, const char16_t* b) { return ProcessFoldTable().CompareNames(a, b); }
