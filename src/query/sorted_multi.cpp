#include "query/sorted_multi.h"

#include <thread>

namespace {

// The stream reads each store's list in order, and the records it points to lie
// anywhere in memory: the whole record is asked for some positions ahead, its name
// from nearer records, which have arrived by then.
constexpr int64_t kRecordsAhead = 16;
constexpr int64_t kNamesAhead = 8;

void PrefetchAhead(const std::vector<PMFT_RECORD>& list, int64_t at, int64_t step) {
  const int64_t size = static_cast<int64_t>(list.size());
  const int64_t record = at + step * kRecordsAhead, name = at + step * kNamesAhead;
  if (record >= 0 && record < size)
    if (const char* r = reinterpret_cast<const char*>(list[static_cast<size_t>(record)]))
      for (size_t offset : {size_t{0}, size_t{64}, size_t{128}, sizeof(TMFT_RECORD) - 1})
        __builtin_prefetch(r + offset);
  if (name >= 0 && name < size)
    if (const TMFT_RECORD* r = list[static_cast<size_t>(name)]) __builtin_prefetch(r->Filename);
}

}  // namespace

void TStoreListOrder::SortStoreLists(TNTFS_FILES_ARRAY& m, TRecordCompare order) {
  if (order == LastSortMethod) return;
  std::vector<std::thread> workers;
  TNTFS_FILES* last = nullptr;
  for (auto& store : m) {
    if (!store) continue;
    // The last store is sorted on this thread while the others run.
    if (last) workers.emplace_back([last, order] { last->SortFileList(order); });
    last = store.get();
  }
  if (last) last->SortFileList(order);
  for (std::thread& t : workers) t.join();
  LastSortMethod = order;
}

TSortedMulti::TSortedMulti(const TNTFS_FILES_ARRAY& m, TRecordCompare SortFunction, bool Reversed)
    : FSortFunction(SortFunction), FReversed(Reversed), CurrentIndex(m.size()), FM(m) {
  for (size_t i = 0; i < m.size(); ++i) {
    const int64_t count = m[i] ? static_cast<int64_t>(m[i]->FFileList.size()) : 0;
    // An empty slot starts exhausted in either direction.
    CurrentIndex[i] = Reversed ? count - 1 : (m[i] ? 0 : count);
  }
}

bool TSortedMulti::GetTopRecord(int& mindex, int64_t& findex) {
  int best = -1;
  const TMFT_RECORD* bestRecord = nullptr;
  for (size_t i = 0; i < FM.size(); ++i) {
    if (!FM[i]) continue;
    const auto& list = FM[i]->FFileList;
    const int64_t at = CurrentIndex[i];
    if (FReversed ? at < 0 : at >= static_cast<int64_t>(list.size())) continue;
    const TMFT_RECORD* r = list[static_cast<size_t>(at)];
    // Ties go to the store that comes first, in both directions.
    if (best < 0 || (FReversed ? FSortFunction(r, bestRecord) > 0 : FSortFunction(r, bestRecord) < 0)) {
      best = static_cast<int>(i);
      bestRecord = r;
    }
  }
  if (best < 0) {
    mindex = -1;
    findex = -1;
    return false;
  }
  mindex = best;
  findex = CurrentIndex[static_cast<size_t>(best)];
  CurrentIndex[static_cast<size_t>(best)] += FReversed ? -1 : 1;
  PrefetchAhead(FM[static_cast<size_t>(best)]->FFileList, findex, FReversed ? -1 : 1);
  return true;
}
