#include "engine/store/record_compare.h"

#include <algorithm>

#include "base/fold_table.h"

namespace {

// Nil handling shared by every order: nil sorts after everything else.
bool NilOrder(const TMFT_RECORD* a, const TMFT_RECORD* b, int& result) {
  if (a && b) return false;
  result = (!a && !b) ? 0 : (!a ? 1 : -1);
  return true;
}

template <typename T>
int Descending(T a, T b) {
  return a > b ? -1 : (a < b ? 1 : 0);
}

int ByIndex(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  return a->SortNameIndex < b->SortNameIndex ? -1 : (a->SortNameIndex > b->SortNameIndex ? 1 : 0);
}

}  // namespace

int CompareBySize(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  r = Descending(a->SubFoldersTotSize(), b->SubFoldersTotSize());
  return r ? r : ByIndex(a, b);
}

int CompareByAttributes(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  r = Descending(a->DOSAttrib, b->DOSAttrib);
  return r ? r : ByIndex(a, b);
}

int CompareByAllocated(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  r = Descending(a->SubFoldersTotSizeAlloc(), b->SubFoldersTotSizeAlloc());
  return r ? r : ByIndex(a, b);
}

int CompareByModified(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  r = Descending(a->ModifiedDate, b->ModifiedDate);
  return r ? r : ByIndex(a, b);
}

int CompareByName(const TMFT_RECORD* a, const TMFT_RECORD* b) { return CompareByNameIn(ProcessFoldTable(), a, b); }

int CompareByNameIn(const TFoldTable& fold, const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  r = fold.CompareNames(a->Filename, b->Filename);
  return r ? r : ByIndex(a, b);
}

int CompareForDuplicates(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  if ((r = CompareNames(a->Filename, b->Filename))) return r;
  if ((r = Descending(a->SubFoldersTotSize(), b->SubFoldersTotSize()))) return r;
  int64_t ca = int64_t{a->SubFoldersNumFiles()} + a->SubFoldersNumDirs();
  int64_t cb = int64_t{b->SubFoldersNumFiles()} + b->SubFoldersNumDirs();
  if ((r = Descending(ca, cb))) return r;
  // Exact dates: a tolerance here would not be transitive, and a sort needs that. The
  // duplicate search allows its tolerance while it walks the sorted run.
  if ((r = Descending(a->ModifiedDate, b->ModifiedDate))) return r;
  return ByIndex(a, b);
}

namespace {
// Records in a duplicate group come before records without one; two records without
// one go on to the tie-break like any equal pair, so the order stays total.
bool GroupOrder(const TMFT_RECORD* a, const TMFT_RECORD* b, int& result) {
  if (!a->DupFiles() == !b->DupFiles()) return false;
  result = a->DupFiles() ? -1 : 1;
  return true;
}

uint64_t DupCountOf(const TMFT_RECORD* r) {
  return r->DupFiles() ? static_cast<uint64_t>(std::max(r->DupFiles()->dupcount, 0)) : 0;
}
}  // namespace

int CompareByDupCount(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r) || GroupOrder(a, b, r)) return r;
  r = Descending(DupCountOf(a), DupCountOf(b));
  return r ? r : ByIndex(b, a);
}

int CompareByDupWaste(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r) || GroupOrder(a, b, r)) return r;
  // Unsigned 64-bit products, as sizes are compared everywhere else.
  uint64_t wa = DupCountOf(a) * a->SubFoldersTotSize();
  uint64_t wb = DupCountOf(b) * b->SubFoldersTotSize();
  r = Descending(wa, wb);
  return r ? r : ByIndex(b, a);
}

int CompareByNameIndex(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  return ByIndex(a, b);
}

// --- sorting on gathered keys --------------------------------------------------------
//
// std::sort moves elements by the answers of the comparison alone, so a sort of entries
// that answer every pair as the record order does leaves them in the same order as a
// sort of the records themselves would.

namespace {

// What every order reads last: nil records after the others, then the name index.
struct TEntryBase {
  PMFT_RECORD Record;
  int32_t Index;  // SortNameIndex
  bool Nil;
};

void FillBase(TEntryBase& e, PMFT_RECORD r) {
  e.Record = r;
  e.Nil = r == nullptr;
  e.Index = r ? r->SortNameIndex : 0;
}

int CompareIndex(const TEntryBase& a, const TEntryBase& b) {
  return a.Index < b.Index ? -1 : (a.Index > b.Index ? 1 : 0);
}

bool NilsLast(const TEntryBase& a, const TEntryBase& b, int& result) {
  if (!a.Nil && !b.Nil) return false;
  result = (a.Nil && b.Nil) ? 0 : (a.Nil ? 1 : -1);
  return true;
}

// One number, larger first (sizes, allocations, times, attributes).
template <typename T>
struct TValueEntry : TEntryBase {
  T Value;
  static int Compare(const TValueEntry& a, const TValueEntry& b) {
    int r;
    if (NilsLast(a, b, r)) return r;
    r = Descending(a.Value, b.Value);
    return r ? r : CompareIndex(a, b);
  }
};

// Names through the process-wide table: the key decides where it can.
struct TNameEntry : TEntryBase {
  TNameSortKey Key;
  const char16_t* Name;
  void FillName(const TMFT_RECORD& r) {
    Name = r.Filename;
    Key = ProcessFoldTable().NameKey(Name);
  }
  static int CompareName(const TNameEntry& a, const TNameEntry& b) {
    if (a.Key != b.Key) return a.Key < b.Key ? -1 : 1;
    return CompareNames(a.Name, b.Name);
  }
  static int Compare(const TNameEntry& a, const TNameEntry& b) {
    int r;
    if (NilsLast(a, b, r)) return r;
    r = CompareName(a, b);
    return r ? r : CompareIndex(a, b);
  }
};

// CompareForDuplicates: name, size, number of entries below, time.
struct TDuplicateEntry : TNameEntry {
  uint64_t Size;
  int64_t Entries;
  TDateTime Modified;
  static int Compare(const TDuplicateEntry& a, const TDuplicateEntry& b) {
    int r;
    if (NilsLast(a, b, r)) return r;
    if ((r = CompareName(a, b))) return r;
    if ((r = Descending(a.Size, b.Size))) return r;
    if ((r = Descending(a.Entries, b.Entries))) return r;
    if ((r = Descending(a.Modified, b.Modified))) return r;
    return CompareIndex(a, b);
  }
};

template <typename Entry, typename Fill>
void SortGathered(std::vector<PMFT_RECORD>& list, bool names, Fill fill) {
  std::vector<Entry> entries(list.size());
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    // The records lie all over memory: ask for them ahead, and for the names further
    // on than the records they are read from.
    if (i + 16 < n && list[i + 16]) {
      __builtin_prefetch(&list[i + 16]->Filename);
      __builtin_prefetch(&list[i + 16]->Totals);
      __builtin_prefetch(&list[i + 16]->SortNameIndex);
    }
    if (names && i + 8 < n && list[i + 8]) __builtin_prefetch(list[i + 8]->Filename);
    FillBase(entries[i], list[i]);
    if (list[i]) fill(entries[i], *list[i]);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return Entry::Compare(a, b) < 0; });
  for (size_t i = 0; i < n; ++i) list[i] = entries[i].Record;
}

template <typename T, typename Read>
void SortByValue(std::vector<PMFT_RECORD>& list, Read read) {
  SortGathered<TValueEntry<T>>(list, false, [read](TValueEntry<T>& e, const TMFT_RECORD& r) { e.Value = read(r); });
}

}  // namespace

void SortRecords(std::vector<PMFT_RECORD>& list, TRecordCompare order) {
  if (order == CompareBySize) {
    SortByValue<uint64_t>(list, [](const TMFT_RECORD& r) { return r.SubFoldersTotSize(); });
  } else if (order == CompareByAllocated) {
    SortByValue<uint64_t>(list, [](const TMFT_RECORD& r) { return r.SubFoldersTotSizeAlloc(); });
  } else if (order == CompareByModified) {
    SortByValue<TDateTime>(list, [](const TMFT_RECORD& r) { return r.ModifiedDate; });
  } else if (order == CompareByAttributes) {
    SortByValue<uint32_t>(list, [](const TMFT_RECORD& r) { return r.DOSAttrib; });
  } else if (order == CompareByName) {
    SortGathered<TNameEntry>(list, true, [](TNameEntry& e, const TMFT_RECORD& r) { e.FillName(r); });
  } else if (order == CompareForDuplicates) {
    SortGathered<TDuplicateEntry>(list, true, [](TDuplicateEntry& e, const TMFT_RECORD& r) {
      e.FillName(r);
      e.Size = r.SubFoldersTotSize();
      e.Entries = int64_t{r.SubFoldersNumFiles()} + r.SubFoldersNumDirs();
      e.Modified = r.ModifiedDate;
    });
  } else {
    std::sort(list.begin(), list.end(), TRecordLess{order});
  }
}
