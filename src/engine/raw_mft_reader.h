// Loads a bare copy of a Master File Table (the table's bytes, nothing else) into a
// store, record by record through the decoder, with the end steps of an MFT read:
// out-of-order extension records, orphan removal, and the root.
#pragma once

#include <string>

#include "engine/ntfs_files.h"

// The record size written in the first record's header when it is a plausible power of
// two, else 1024.
uint32_t GuessRecordSize(const uint8_t* firstRecord, size_t available);

// Throws std::runtime_error when the file cannot be read or holds no FILE record.
void LoadRawMFTFile(TNTFS_FILES& store, const std::string& path);
