// .MFT dump files: a copy of a volume's Master File Table followed by the volume's
// geometry, so the volume can be analysed later or elsewhere.
//
// Layout (little-endian): the $MFT file's data exactly as stored on disk (records that
// had to be read one at a time are stored fixed up, with their update sequence count
// set to 0), then "VOLDATA2", the 96-byte TNTFS_VOLUME_DATA_BUFFER and one byte of drive
// letter. Older files end in "VOLDATA" and the 96 bytes, or have no trailer at all (a
// bare copy of a table). The store reads all three (TNTFS_FILES::OpenMFTDump) and
// writes the first (TNTFS_FILES::SaveFileToStream).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kDumpTrailerV2[] = "VOLDATA2";
constexpr char kDumpTrailerV1[] = "VOLDATA";
constexpr size_t kDumpTrailerV2Size = 8 + 96 + 1;
constexpr size_t kDumpTrailerV1Size = 7 + 96;

// The record size a table's first record states (its allocated size) when that is a
// power of two from 256 to 65536, else 1024. For copies that carry no geometry.
uint32_t GuessRecordSize(const uint8_t* firstRecord, size_t available);
