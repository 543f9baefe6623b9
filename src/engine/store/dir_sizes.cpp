// Folder totals: turn the flat set of records into the tree every view reads.
//
// The sums are the same as pushing every file's figures up its whole chain of
// ancestors, but computed in linear time: each record adds to its direct parent only,
// then folders hand their subtree sums to their parents deepest first. Only two passes
// touch every record; the rest runs over the folders. Children lists are laid out in one
// shared table, in FFileList order, so a rerun after a filter change allocates nothing
// new. Sums saturate (base/saturating.h): sizes read from a file may add up past 2^64.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "base/saturating.h"
#include "engine/store/ntfs_files.h"

namespace {

struct TTotalsFlags {
  bool wascsvfile, CSVHasFilesFlag, foldersonlyfilter, ignorefilter;
  // A folders-only CSV carries each folder's totals as data.
  bool SizesStartAtOwn() const { return wascsvfile ? !CSVHasFilesFlag : foldersonlyfilter; }
  bool CountsAreData() const { return wascsvfile && !CSVHasFilesFlag; }
};

void ResetTotals(const TMFT_RECORD& r, TFolderTotals& t, const TTotalsFlags& f) {
  t.ThisFolderNumFiles = t.ThisFolderNumDirs = 0;
  t.ThisFolderTotSize = t.ThisFolderTotSizeAlloc = 0;
  t.SubFoldersTotSize = t.SubFoldersTotSizeAlloc = 0;
  if (f.SizesStartAtOwn()) {
    t.SubFoldersTotSize = r.FileSize;
    t.SubFoldersTotSizeAlloc = r.AllocSize;
  }
  if (!f.CountsAreData()) t.SubFoldersNumFiles = t.SubFoldersNumDirs = 0;
}

// A record that is no listed folder. A file that counts reports its own sizes as its
// totals; anything else reports none, or its own SubFolders sizes where sums start from
// them. A record without a folder block says which through OwnTotals.
void SetOwnTotals(TMFT_RECORD& r, bool countedFile, bool reset, const TTotalsFlags& f) {
  TFolderTotals* t = r.FolderTotals();
  if (t) t->Children = TChildList{nullptr, 0};
  if (!countedFile && !reset) return;
  if (!t) {
    r.OwnTotals = countedFile ? OWN_TOTALS_BOTH : f.SizesStartAtOwn() ? OWN_TOTALS_SUBFOLDERS : OWN_TOTALS_NONE;
    return;
  }
  if (reset) ResetTotals(r, *t, f);
  if (countedFile) {
    t->SubFoldersTotSize = t->ThisFolderTotSize = r.FileSize;
    t->SubFoldersTotSizeAlloc = t->ThisFolderTotSizeAlloc = r.AllocSize;
  }
}

bool Counted(const TMFT_RECORD& r, const TTotalsFlags& f) {
  return !r.Filtered || f.wascsvfile || f.ignorefilter;
}

// The passes over every record reach each one's parent and the parent's folder block,
// which lie anywhere in memory: ask for the record, then its parent, then the parent's
// block, a few records ahead each, so that the misses overlap.
inline void PrefetchParentTotals(PMFT_RECORD const* slots, size_t n, size_t i) {
  if (i + 16 < n && slots[i + 16]) __builtin_prefetch(slots[i + 16]);
  if (i + 8 < n && slots[i + 8] && slots[i + 8]->ParentMFTRec) __builtin_prefetch(&slots[i + 8]->ParentMFTRec->Totals);
  if (i + 4 < n && slots[i + 4] && slots[i + 4]->ParentMFTRec)
    if (const TFolderTotals* t = slots[i + 4]->ParentMFTRec->FolderTotals()) __builtin_prefetch(t, 1);
}

constexpr uint32_t kUnknown = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kVisiting = kUnknown - 1;

}  // namespace

void TNTFS_FILES::CalculateDirSizes(bool reset, bool wascsvfile, bool CSVHasFilesFlag,
                                    bool foldersonlyfilter, bool ignorefilter) {
  const TTotalsFlags f{wascsvfile, CSVHasFilesFlag, foldersonlyfilter, ignorefilter};
  const size_t n = FFileList.size();
  const size_t m = FDirList.size();
  PMFT_RECORD* const slots = FFileList.data();
  PMFT_RECORD* const dirs = FDirList.data();

  // Folders first. While the run lasts, a folder's Children.First points at its own
  // FDirList slot, which gives its position without a lookup table; a record listed
  // twice keeps the last slot, so it is handled once.
  for (size_t k = 0; k < m; ++k)
    if (PMFT_RECORD d = dirs[k]) {
      if (!d->HasTotals) d->AttachTotals(FAlloc.NewFolderTotals());
      if (reset) ResetTotals(*d, *d->Totals, f);
      d->Totals->Children = TChildList{dirs + k, 0};
    }
  auto positionOf = [&](PMFT_RECORD r, size_t& pos) {
    if (!r || !r->HasTotals) return false;
    PMFT_RECORD* const slot = r->Totals->Children.First;
    if (!std::less_equal<>()(dirs, slot) || !std::less<>()(slot, dirs + m)) return false;
    pos = static_cast<size_t>(slot - dirs);
    return dirs[pos] == r;
  };

  // One pass over every record: its own totals (folders had theirs), then its direct
  // contribution to its parent. Only folders take children.
  const int32_t dirIncrement = f.CountsAreData() ? 0 : 1;
  std::vector<TDateTime> newestBelow;  // newest file date below each folder, by FDirList slot
  if (FShowMaxModifiedDate) newestBelow.assign(m, -std::numeric_limits<double>::infinity());
  size_t childSlots = 0;
  for (size_t i = 0; i < n; ++i) {
    PrefetchParentTotals(slots, n, i);
    PMFT_RECORD r = slots[i];
    if (!r) continue;
    const bool counted = Counted(*r, f);
    size_t own;
    if (!positionOf(r, own)) {
      SetOwnTotals(*r, counted && !r->IsFolder(), reset, f);
    } else if (counted && !r->IsFolder()) {
      // A file listed as a folder (damaged data) still reports its own sizes.
      TFolderTotals& t = *r->Totals;
      t.SubFoldersTotSize = t.ThisFolderTotSize = r->FileSize;
      t.SubFoldersTotSizeAlloc = t.ThisFolderTotSizeAlloc = r->AllocSize;
    }
    if (!counted) continue;
    PMFT_RECORD p = r->ParentMFTRec;
    size_t pp;
    if (r->Deleted || !positionOf(p, pp)) continue;
    TFolderTotals& pt = *p->Totals;
    ++pt.Children.Count;
    ++childSlots;
    if (r->IsFolder()) {
      pt.ThisFolderNumDirs += dirIncrement;
      pt.SubFoldersNumDirs += dirIncrement;
      continue;
    }
    const uint64_t alloc = r->DoNotCountFlag ? 0 : r->AllocSize;
    ++pt.ThisFolderNumFiles;
    pt.ThisFolderTotSize = SaturatingAdd(pt.ThisFolderTotSize, r->FileSize);
    pt.ThisFolderTotSizeAlloc = SaturatingAdd(pt.ThisFolderTotSizeAlloc, alloc);
    ++pt.SubFoldersNumFiles;
    pt.SubFoldersTotSize = SaturatingAdd(pt.SubFoldersTotSize, r->FileSize);
    pt.SubFoldersTotSizeAlloc = SaturatingAdd(pt.SubFoldersTotSizeAlloc, alloc);
    if (FShowMaxModifiedDate) newestBelow[pp] = std::max(newestBelow[pp], r->ModifiedDate);
  }

  // Depth of every folder, iteratively (trees may be far deeper than the stack), with a
  // guard against parent loops in damaged data.
  std::vector<uint32_t> depth(m, kUnknown);
  std::vector<size_t> chain;
  uint32_t maxDepth = 0;
  for (size_t k = 0; k < m; ++k) {
    size_t own;
    if (!dirs[k] || !dirs[k]->IsFolder() || depth[k] != kUnknown || !positionOf(dirs[k], own) || own != k)
      continue;
    chain.clear();
    uint32_t next = 0;
    for (size_t j = k;;) {
      depth[j] = kVisiting;
      chain.push_back(j);
      size_t pj;
      if (!positionOf(dirs[j]->ParentMFTRec, pj) || depth[pj] == kVisiting) break;
      if (depth[pj] != kUnknown) {
        next = depth[pj] + 1;
        break;
      }
      j = pj;
    }
    for (size_t c = chain.size(); c-- > 0;) depth[chain[c]] = next++;
    maxDepth = std::max(maxDepth, next - 1);
  }

  // Folders deepest first, each handing its subtree sums to its parent.
  std::vector<uint32_t> byDepthStart(static_cast<size_t>(maxDepth) + 2, 0);
  for (size_t k = 0; k < m; ++k)
    if (depth[k] < kVisiting) ++byDepthStart[depth[k] + 1];
  for (size_t d = 1; d < byDepthStart.size(); ++d) byDepthStart[d] += byDepthStart[d - 1];
  std::vector<uint32_t> order(byDepthStart.back());
  {
    std::vector<uint32_t> fill(byDepthStart.begin(), byDepthStart.end() - 1);
    for (size_t k = 0; k < m; ++k)
      if (depth[k] < kVisiting) order[fill[depth[k]]++] = static_cast<uint32_t>(k);
  }
  depth = {};
  const bool ownSizes = f.SizesStartAtOwn();
  for (size_t c = order.size(); c-- > 0;) {
    PMFT_RECORD r = dirs[order[c]];
    PMFT_RECORD p = r->ParentMFTRec;
    size_t pp;
    // A removed folder takes what is below it along, also files no view marked.
    if (r->Deleted || !positionOf(p, pp)) continue;
    const TFolderTotals& t = *r->Totals;
    TFolderTotals& pt = *p->Totals;
    // What lies below r, without r's own sizes where its sums started from them.
    const uint64_t below = SaturatedLess(t.SubFoldersTotSize, ownSizes ? r->FileSize : 0);
    const uint64_t belowAlloc = SaturatedLess(t.SubFoldersTotSizeAlloc, ownSizes ? r->AllocSize : 0);
    pt.SubFoldersTotSize = SaturatingAdd(pt.SubFoldersTotSize, below);
    pt.SubFoldersTotSizeAlloc = SaturatingAdd(pt.SubFoldersTotSizeAlloc, belowAlloc);
    if (!f.CountsAreData()) {
      pt.SubFoldersNumFiles += t.SubFoldersNumFiles;
      pt.SubFoldersNumDirs += t.SubFoldersNumDirs;
    }
    if (FShowMaxModifiedDate) newestBelow[pp] = std::max(newestBelow[pp], newestBelow[order[c]]);
  }
  if (FShowMaxModifiedDate)
    for (uint32_t k : order) dirs[k]->ModifiedDate = std::max(dirs[k]->ModifiedDate, newestBelow[k]);

  // Lay the Children lists out, then fill them in FFileList order.
  FChildSlots.assign(childSlots, nullptr);
  size_t offset = 0;
  for (size_t k = 0; k < m; ++k) {
    PMFT_RECORD d = dirs[k];
    size_t own;
    if (!d || !positionOf(d, own) || own != k) continue;
    TChildList& children = d->Totals->Children;
    const uint32_t count = children.Count;
    children = TChildList{count ? FChildSlots.data() + offset : nullptr, 0};
    offset += count;
  }
  for (size_t i = 0; i < n; ++i) {
    PrefetchParentTotals(slots, n, i);
    PMFT_RECORD r = slots[i];
    if (!r || !Counted(*r, f) || r->Deleted || !r->ParentMFTRec || !r->ParentMFTRec->HasTotals) continue;
    TChildList& c = r->ParentMFTRec->Totals->Children;
    if (c.First) c.First[c.Count++] = r;
  }
}
