// Writes a treemap bitmap as a standard PNG file (8 bits per channel, RGB, no alpha).
#pragma once

#include <string>

#include "treemap/treemap_bitmap.h"

// How the pixels are compressed. The default is what every picture the program writes
// uses; the rest is there so that a benchmark can set other choices beside it.
struct TPngEncoding {
  // Treemap pixels are smooth shading between sharp borders. The Paeth filter predicts
  // shading best (smaller files than choosing a filter per row); the filtered bytes
  // are then coded as literals with runs of a repeated byte as copies (run_deflate.h),
  // which spends no time searching for repeats that shading does not have, while flat
  // boxes still become runs. The rows are compressed in bands on every processor.
  int Filters = 0x80;     // libpng's PNG_FILTER_* mask (several: chosen row by row); 0x80 = Paeth
  bool RunCoder = true;   // the coder above; false: zlib with the two settings below
  int Level = 1;          // zlib level, 0..9
  int Strategy = 3;       // zlib strategy; 3 = Z_RLE
};

// Writes `bitmap` to `path` (UTF-8 bytes of the file name) as an output file
// (platform/output_file.h): a failure never leaves a truncated picture behind or
// destroys an earlier one. Throws std::runtime_error with the reason when the file
// cannot be written.
void WritePng(const TTreemapBitmap& bitmap, const std::string& path,
              const TPngEncoding& encoding = {});
