// A folder cut out of a whole-drive MFT read: reading the whole table and keeping one
// folder is much faster than walking that folder, once the table can be read at all.
// The drive's store is scanned and totalled first; the folder's record is found along
// its path, and a store made from that record (SubtreeSource) copies the subtree with
// the original record numbers.
#pragma once

#include <string_view>

#include "engine/store/ntfs_files.h"

// The folder `below` (names joined by `delimiter`, relative to `root`; empty is `root`
// itself) found through the Children lists the folder totals built. Names compare
// exactly: one folder may hold both "a" and "A". Nil when a name is missing or is not
// a folder.
PMFT_RECORD FindFolderBelow(PMFT_RECORD root, std::u16string_view below, char16_t delimiter);
