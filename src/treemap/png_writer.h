// Writes a treemap bitmap as a standard PNG file (8 bits per channel, RGB, no alpha).
#pragma once

#include <string>

#include "treemap/treemap_bitmap.h"

// Writes `bitmap` to `path` (UTF-8 bytes of the file name) as an output file
// (platform/output_file.h): a failure never leaves a truncated picture behind or
// destroys an earlier one. Throws std::runtime_error with the reason when the file
// cannot be written.
void WritePng(const TTreemapBitmap& bitmap, const std::string& path);
