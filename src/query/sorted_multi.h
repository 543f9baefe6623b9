// One ordered stream of records across every store of the shown results.
//
// Every store's record list is sorted in place by one record order (TStoreListOrder
// remembers which, so a repeated query does not sort again), and TSortedMulti merges
// the sorted lists, forward or backward, by taking the best current record each step.
// A failed source leaves an empty slot in the store array; it takes no part. Nil
// records sort last, so they come last forward and first backward; consumers skip them.
//
// Main thread only. The stores must not change while a merge is walked.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/store/ntfs_files.h"
#include "engine/store/record_compare.h"

// Which order every store's FFileList was last sorted by (nil: unknown, insertion).
class TStoreListOrder {
 public:
  // Sorts every store's list by `order` unless that is already their order. The stores
  // are sorted side by side, one thread each.
  void SortStoreLists(TNTFS_FILES_ARRAY& m, TRecordCompare order);
  // The lists' order no longer holds: new results, a filter or new totals.
  void Forget() { LastSortMethod = nullptr; }
  TRecordCompare LastSortMethod = nullptr;
};

class TSortedMulti {
 public:
  // `m` must have been sorted by `SortFunction`; it is referenced, not owned.
  TSortedMulti(const TNTFS_FILES_ARRAY& m, TRecordCompare SortFunction, bool Reversed);
  // The next record of the stream as (store index, position in its FFileList); false
  // with both -1 when the stream is exhausted.
  bool GetTopRecord(int& mindex, int64_t& findex);
  // Hands the stream's next records, at most `positions` of them, to
  // `visit(record, store)` (nil records too) until it returns false. True once the
  // stream has run out; the queries walk it in such bounded steps.
  template <typename Visit>
  bool Step(int64_t positions, Visit&& visit) {
    int store = -1;
    int64_t position = -1;
    while (positions-- > 0) {
      if (!GetTopRecord(store, position)) return true;
      if (!visit(FM[static_cast<size_t>(store)]->FFileList[static_cast<size_t>(position)], store)) break;
    }
    return false;
  }

 private:
  TRecordCompare FSortFunction;
  bool FReversed;
  std::vector<int64_t> CurrentIndex;  // per store: the next position to deliver
  const TNTFS_FILES_ARRAY& FM;
};
