// Numbering a tree in name order (SetNameSortIndex).
//
// Sorting the siblings is nearly all of the work, and each folder's children sort on
// their own, so the folders are gathered first and sorted on every processor; the
// numbering is then one pre-order walk. A walk's folders arrive in name order already
// (its threads sort each folder's entries as they list them), which the check before
// each sort notices.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/fold_table.h"
#include "engine/store/ntfs_files.h"
#include "engine/store/parallel_ranges.h"
#include "engine/store/record_compare.h"

namespace {

// Siblings lie anywhere in the store, so each is a cache miss: asking for the field
// of all of a folder's children at once lets those misses overlap instead of queueing.
template <typename Field>
void PrefetchChildren(const TChildList& children, Field TMFT_RECORD::*field) {
  for (PMFT_RECORD r : children) __builtin_prefetch(&(r->*field));
}

struct TKeyedRecord {
  TNameSortKey Key;
  PMFT_RECORD Rec;
};

// Sorts one folder's children by name; `keyed` is scratch space reused between folders.
void SortChildren(const TFoldTable& fold, PMFT_RECORD folder, std::vector<TKeyedRecord>& keyed) {
  const TChildList children = folder->Children();
  if (children.size() < 2) return;
  keyed.clear();
  // The records first, then their names, which the records point to.
  PrefetchChildren(children, &TMFT_RECORD::Filename);
  for (PMFT_RECORD r : children) __builtin_prefetch(r->Filename);
  for (PMFT_RECORD r : children) keyed.push_back({fold.NameKey(r->Filename), r});
  auto less = [&fold](const TKeyedRecord& a, const TKeyedRecord& b) {
    return a.Key != b.Key ? a.Key < b.Key : CompareByNameIn(fold, a.Rec, b.Rec) < 0;
  };
  if (std::is_sorted(keyed.begin(), keyed.end(), less)) return;
  std::sort(keyed.begin(), keyed.end(), less);
  for (uint32_t i = 0; i < children.size(); ++i) children.First[i] = keyed[i].Rec;
}

// Every record below `p` (and p itself) that has children; trees can be far deeper than
// the stack allows, so iteratively.
std::vector<PMFT_RECORD> FoldersBelow(PMFT_RECORD p, size_t& entries) {
  std::vector<PMFT_RECORD> folders, pending{p};
  entries = 0;
  while (!pending.empty()) {
    PMFT_RECORD f = pending.back();
    pending.pop_back();
    if (f->Children().empty()) continue;
    folders.push_back(f);
    entries += f->Children().size();
    PrefetchChildren(f->Children(), &TMFT_RECORD::Totals);
    for (PMFT_RECORD c : f->Children())
      if (!c->Children().empty()) pending.push_back(c);
  }
  return folders;
}

void SortAllChildren(const TFoldTable& fold, const std::vector<PMFT_RECORD>& folders, size_t entries) {
  auto sortRange = [&](size_t from, size_t to) {
    std::vector<TKeyedRecord> keyed;
    for (size_t i = from; i < to; ++i) SortChildren(fold, folders[i], keyed);
  };
  // Consecutive ranges of folders with about the same number of children each.
  const size_t threads = entries < kParallelItems ? 1 : ParallelThreads();
  std::vector<size_t> bounds{0};
  const size_t share = entries / threads + 1;
  size_t sum = 0;
  for (size_t i = 0; i < folders.size() && bounds.size() < threads; ++i) {
    sum += folders[i]->Children().size();
    if (sum >= share * bounds.size()) bounds.push_back(i + 1);
  }
  bounds.push_back(folders.size());
  RunRanges(bounds, sortRange);
}

}  // namespace

void TNTFS_FILES::SetNameSortIndex(PMFT_RECORD p, int& index, const TFoldTable& fold) {
  if (!p) return;
  size_t entries = 0;
  const std::vector<PMFT_RECORD> folders = FoldersBelow(p, entries);
  SortAllChildren(fold, folders, entries);
  p->SortNameIndex = index++;
  std::vector<std::pair<PMFT_RECORD, uint32_t>> stack;
  if (!p->Children().empty()) stack.emplace_back(p, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->Children().size()) {
      stack.pop_back();
      continue;
    }
    if (next == 0) PrefetchChildren(node->Children(), &TMFT_RECORD::Totals);
    PMFT_RECORD child = node->Children()[next++];
    child->SortNameIndex = index++;
    if (!child->Children().empty()) stack.emplace_back(child, 0);
  }
}

void TNTFS_FILES::ShiftNameSortIndex(PMFT_RECORD p, int by) {
  if (!p) return;
  // The same records as the numbering walk: p and everything reached through Children.
  std::vector<PMFT_RECORD> pending{p};
  while (!pending.empty()) {
    PMFT_RECORD r = pending.back();
    pending.pop_back();
    r->SortNameIndex += by;
    PrefetchChildren(r->Children(), &TMFT_RECORD::SortNameIndex);
    for (PMFT_RECORD c : r->Children()) pending.push_back(c);
  }
}
