// Emptying a store down to a new root folder record, as a walk of folders or of a
// portable device starts (and starts again after a failed attempt, so that nothing it
// had added stays to be counted twice).
#pragma once

#include <string>

#include "engine/store/ntfs_files.h"

// Clears `store`'s lists, indexes and unreadable folders and makes a folder record
// named `rootName` its root (record 5); returns that root.
PMFT_RECORD StartFromFreshRoot(TNTFS_FILES& store, const std::u16string& rootName);
