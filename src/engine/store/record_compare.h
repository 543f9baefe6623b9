// Sort orders over records. Each returns a negative value when `a` comes first; nil
// records sort last. Every order ends in SortNameIndex so that it is total.
#pragma once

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
