// Duplicate detection: records of all stores with the same name (copy markers such as
// " - copy" and " (2)" removed), the same size and the same numbers of files and
// folders below them, and in mode 2 the same modification time, form a group
// (TDUPFILES) that every member points to.
//
// One pass over the stores merged in CompareForDuplicates order. Candidates follow each
// other in that order; each record is compared with the one that opened the current
// run. The search runs in steps so that the window stays responsive and can cancel.
//
// Main thread only; the stores must not change between the first and the last Step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "query/sorted_multi.h"

enum TDupMode : uint8_t { DUP_NONE = 0, DUP_NAME_SIZE = 1, DUP_NAME_SIZE_DATE = 2 };

// Mode 2's tolerance: times closer than this (days, a little under a second) are equal.
constexpr double kDupDateTolerance = 0.00001;

// The comparison form of a name: folded, a trailing " (n)" (n a whole number above 0)
// and then a trailing " - copy" removed from the part before the extension.
std::u16string NormalizeDupName(std::u16string_view name);
// The same into a buffer the caller reuses.
void NormalizeDupNameInto(std::u16string_view name, std::u16string& out);

// The store whose DuplicatesLocatedMethod tells which mode the results were searched
// with: the first store present (nil without any).
TNTFS_FILES* FirstStore(const TNTFS_FILES_ARRAY& m);
// Whether the results need a search in `mode` (a mode other than none, not yet run).
bool DuplicatesNeedLocating(const TNTFS_FILES_ARRAY& m, TDupMode mode);

class TDuplicateSearch {
 public:
  // Marks the results as searched in `mode` at once, so that a cancelled search is not
  // repeated for the same mode, and sorts the stores' lists.
  TDuplicateSearch(TNTFS_FILES_ARRAY& m, TStoreListOrder& order, TDupMode mode);
  ~TDuplicateSearch();
  TDuplicateSearch(const TDuplicateSearch&) = delete;
  TDuplicateSearch& operator=(const TDuplicateSearch&) = delete;

  // Walks at most `positions` positions; true when the stream is exhausted.
  bool Step(int64_t positions);
  bool Done() const { return FDone; }
  void Run() {
    while (!Step(1 << 20)) {
    }
  }
  // Stream positions walked, out of Total().
  int64_t Walked() const { return FDoneCount; }
  int64_t Total() const { return FTotal; }
  int Percent() const { return FTotal ? static_cast<int>(FDoneCount * 100 / FTotal) : 100; }

 private:
  // One record of the stream: it joins the current run's group or opens a new run.
  void Visit(TMFT_RECORD& r);
  bool Matches(const TMFT_RECORD& r);
  void StartRun(const TMFT_RECORD& r);

  TDupMode FMode;
  std::unique_ptr<TSortedMulti> FMerge;
  int64_t FTotal = 0;
  int64_t FDoneCount = 0;
  bool FDone = false;
  // The record that opened the current run, by value: its normalised name and figures.
  // The run's first record; its normalised name is made only once a record of the same
  // size and counts is compared with it, as most runs are one record long.
  const TMFT_RECORD* FRef = nullptr;
  std::u16string FRefName;
  bool FRefNamed = false;
  uint64_t FRefSize = 0;
  int32_t FRefFiles = 0;
  int32_t FRefDirs = 0;
  double FRefDate = 0;
  bool FHaveRef = false;
  std::u16string FName;  // scratch for the current record's normalised name
  PMFT_RECORD FPrev = nullptr;
  PDUPFILES FGroup = nullptr;  // the current run's group, nil until it has two members
};
