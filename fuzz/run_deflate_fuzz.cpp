// libFuzzer target for the picture coder: any bytes, cut into two pieces coded apart
// and joined, must inflate with zlib to exactly those bytes.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "treemap/run_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t cut = size == 0 ? 0 : data[0] * size / 256;
  std::vector<uint8_t> deflated;
  DeflateWithRuns(std::span(data, cut), false, deflated);
  DeflateWithRuns(std::span(data + cut, size - cut), true, deflated);

  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return 0;
  std::vector<uint8_t> back(size + 1);
  z.next_in = deflated.data();
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = back.data();
  z.avail_out = static_cast<uInt>(back.size());
  const int result = inflate(&z, Z_FINISH);
  const size_t made = back.size() - z.avail_out;
  const bool whole = z.avail_in == 0;
  inflateEnd(&z);
  if (result != Z_STREAM_END || !whole || made != size) __builtin_trap();
  for (size_t i = 0; i < size; ++i)
    if (back[i] != data[i]) __builtin_trap();
  return 0;
}
