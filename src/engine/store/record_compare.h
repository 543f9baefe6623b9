// Sort orders over records. Each returns a negative value when `a` comes first; nil
// records sort last. Every order ends in SortNameIndex so that it is total.
#pragma once

#include <vector>

#include "engine/store/mft_record.h"

class TFoldTable;

using TRecordCompare = int (*)(const TMFT_RECORD* a, const TMFT_RECORD* b);

int CompareBySize(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByAttributes(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByAllocated(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByModified(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByName(const TMFT_RECORD* a, const TMFT_RECORD* b);
// CompareByName through a store's own fold table instead of the process-wide one.
int CompareByNameIn(const TFoldTable& fold, const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareForDuplicates(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByDupCount(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByDupWaste(const TMFT_RECORD* a, const TMFT_RECORD* b);
int CompareByNameIndex(const TMFT_RECORD* a, const TMFT_RECORD* b);

// Adapts an order to the strict weak ordering that std::sort wants.
struct TRecordLess {
  TRecordCompare cmp;
  bool operator()(const TMFT_RECORD* a, const TMFT_RECORD* b) const { return cmp(a, b) < 0; }
};

// Sorts `list` by `order`: exactly what std::sort with TRecordLess{order} gives, ties
// and nil records included. For the orders the file view uses (size, allocated size,
// modification time, attributes, name and the duplicate order) each record's fields are
// gathered once and the sort compares those, instead of following every pointer to its
// record and name again at each comparison.
void SortRecords(std::vector<PMFT_RECORD>& list, TRecordCompare order);
