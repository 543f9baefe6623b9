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
  r = Descending(a->SubFoldersTotSize, b->SubFoldersTotSize);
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
  r = Descending(a->SubFoldersTotSizeAlloc, b->SubFoldersTotSizeAlloc);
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
  if ((r = Descending(a->SubFoldersTotSize, b->SubFoldersTotSize))) return r;
  int64_t ca = int64_t{a->SubFoldersNumFiles} + a->SubFoldersNumDirs;
  int64_t cb = int64_t{b->SubFoldersNumFiles} + b->SubFoldersNumDirs;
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
  if (!a->DupFiles == !b->DupFiles) return false;
  result = a->DupFiles ? -1 : 1;
  return true;
}

uint64_t DupCountOf(const TMFT_RECORD* r) {
  return r->DupFiles ? static_cast<uint64_t>(std::max(r->DupFiles->dupcount, 0)) : 0;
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
  uint64_t wa = DupCountOf(a) * a->SubFoldersTotSize;
  uint64_t wb = DupCountOf(b) * b->SubFoldersTotSize;
  r = Descending(wa, wb);
  return r ? r : ByIndex(b, a);
}

int CompareByNameIndex(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  return ByIndex(a, b);
}
