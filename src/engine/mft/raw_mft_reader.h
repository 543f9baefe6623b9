// Loads a bare copy of a Master File Table (or a .MFT dump) into a store: the file is
// opened as a dump (mft_dump.h) and read through the MFT reading pipeline. The root is
// named after the file's own path with "/" between names.
#pragma once

#include <string>

#include "engine/mft/mft_dump.h"
#include "engine/store/ntfs_files.h"

// Uses store.FBytesPerCluster as the cluster size when the file carries no geometry.
// Throws std::runtime_error when the file cannot be read, holds no file record at its
// start, or ends before its records do ("Did not read correct number of bytes").
void LoadRawMFTFile(TNTFS_FILES& store, const std::string& path);
