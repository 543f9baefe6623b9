#include "engine/store/record_compare.h"

#include <cmath>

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
  // Dates within a second or so of each other count as equal.
  if (std::fabs(a->ModifiedDate - b->ModifiedDate) > 0.00001)
    return Descending(a->ModifiedDate, b->ModifiedDate);
  return ByIndex(a, b);
}

namespace {
// Records in a duplicate group come before records without one.
bool GroupOrder(const TMFT_RECORD* a, const TMFT_RECORD* b, int& result) {
  if (a->DupFiles && b->DupFiles) return false;
  result = (!a->DupFiles && !b->DupFiles) ? 0 : (!a->DupFiles ? 1 : -1);
  return true;
}
}  // namespace

int CompareByDupCount(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r) || GroupOrder(a, b, r)) return r;
  r = Descending(a->DupFiles->dupcount, b->DupFiles->dupcount);
  return r ? r : ByIndex(b, a);
}

int CompareByDupWaste(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r) || GroupOrder(a, b, r)) return r;
  // Unsigned 64-bit products, as sizes are compared everywhere else.
  uint64_t wa = static_cast<uint64_t>(a->DupFiles->dupcount) * a->SubFoldersTotSize;
  uint64_t wb = static_cast<uint64_t>(b->DupFiles->dupcount) * b->SubFoldersTotSize;
  r = Descending(wa, wb);
  return r ? r : ByIndex(b, a);
}

int CompareByNameIndex(const TMFT_RECORD* a, const TMFT_RECORD* b) {
  int r;
  if (NilOrder(a, b, r)) return r;
  return ByIndex(a, b);
}
