// The engine side of the dump command: writes a .MFT dump of an NTFS volume to a file,
// as the main window's "Dump MFT File" and the command-line dump both do.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/store/ntfs_files.h"

// Expands the "%d"/"%t" placeholders (ExpandNamePlaceholders) and appends ".mft" when
// the file name has no extension.
std::string ExpandDumpFileName(const std::string& pattern, const std::tm& start);

// Opens `source` (an NTFS image, device or mount point) as a volume store and writes the
// dump of its $MFT to `fileName`, creating the folder when missing. Progress goes to
// onProgress (percent, bytes written, total bytes). Returns the bytes of table written.
// Throws on any failure; the file then is not created, and an existing file of that
// name is left as it was. Refuses to write into the file system being dumped.
uint64_t DumpMFTToFile(const std::u16string& source, const std::string& fileName,
                       const TNFTS_OnProgress& onProgress = {});
