// The process-wide case- and accent-folding table behind every case-insensitive name
// comparison (sorting, filters, duplicates).
//
// The base mapping is "upcase.dat" beside the program when it is exactly 65536
// little-endian code units, else the C library's Unicode upper-casing; opening an NTFS
// volume replaces it with the volume's own $UpCase. Then ASCII and 51 accented Latin-1
// letters are folded to lower-case unaccented letters. Entries are atomics because a
// volume may be opened while another store's walk is comparing names; every version of
// the table folds names the same way for practical purposes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

extern std::atomic<char16_t> FoldTable[65536];

inline char16_t FoldChar(char16_t c) { return FoldTable[c].load(std::memory_order_relaxed); }

// Builds the table from the default base mapping. Called once at start-up; further
// calls rebuild it. Runs on first use of the table if nobody called it.
void InitFoldTable();

// Replaces the base mapping with `units` (65536 code units, e.g. a volume's $UpCase)
// and applies the adjustments.
void SetFoldTableBase(const char16_t* units);

// Where InitFoldTable looks for "upcase.dat"; defaults to the program's own folder.
void SetUpcaseFileFolder(const std::string& folder);

void FoldString(char16_t* s, size_t len);
void FoldString(std::u16string& s);

// Code-unit comparison through FoldTable of two NUL-terminated names; nil sorts first.
int CompareNames(const char16_t* a, const char16_t* b);
