// What a row of the file view shows, as text: the view paints these texts and the
// clipboard copy of the view takes its sizes from here, so the two never disagree.
#pragma once

#include <cstdint>
#include <string>

#include "engine/store/ntfs_files.h"
#include "export/value_format.h"

// The file view's columns, by index.
enum TFileColumn {
  fcName = 0,
  fcPercentOfDrive = 1,
  fcSize = 2,
  fcModified = 3,
  fcAttributes = 4,
  fcAllocated = 5,
  fcPath = 6,
  fcDupCount = 7,
  fcDupSize = 8,
  kFileColumnCount = 9
};

// Sums over every source's root: the bases of "Percent of Drive".
struct TDriveTotals {
  uint64_t Size = 0;
  uint64_t Allocated = 0;
};
TDriveTotals DriveTotals(const TNTFS_FILES_ARRAY& m);

// "Percent of Drive" of a record: its size over all roots' sizes when the view is sorted
// by Size, its allocated size over theirs otherwise; 0 for a deleted entry or a zero base.
float PercentOfDrive(const TMFT_RECORD& r, const TDriveTotals& totals, bool bySize);

// The number of copies beyond the first of the record's duplicate group, 0 without one.
uint64_t DupCount(const TMFT_RECORD& r);
// The space the copies take: DupCount x the record's total size.
uint64_t DupSize(const TMFT_RECORD& r);

// The text of one cell, by TFileColumn; the duplicate columns are empty without a group.
std::u16string FileCellText(const TNTFS_FILES& store, const TMFT_RECORD& r, int column, const TValueFormat& format,
                            const TDriveTotals& totals, bool bySize);

// One line of the clipboard text of a view: the size right-aligned in 20 characters
// (a longer text is not cut), two spaces per level plus two, the label, CR LF.
void AppendClipboardLine(std::u16string& out, uint64_t size, int level, std::u16string_view label,
                         const TValueFormat& format);
