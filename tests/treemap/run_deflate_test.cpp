// The picture coder's output is plain deflate: zlib must inflate it to exactly the input,
// whatever the bytes (incompressible noise, long runs, runs at every length limit,
// frequencies so skewed that an unlimited Huffman code would be too deep), and pieces
// coded apart must join into one stream.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <string>

#include "treemap/run_deflate.h"

namespace {

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& deflated, size_t expected, std::string& error) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) {
    error = "inflateInit2";
    return {};
  }
  std::vector<uint8_t> out(expected + 64);
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  if (result != Z_STREAM_END) error = "inflate: " + std::to_string(result) + (z.msg ? std::string(" ") + z.msg : "");
  if (z.avail_in != 0) error += " (bytes after the end)";
  const size_t made = out.size() - z.avail_out;
  inflateEnd(&z);
  return {out.begin(), out.begin() + static_cast<ptrdiff_t>(made)};
}

std::vector<uint8_t> Runs(std::initializer_list<size_t> lengths) {
  std::vector<uint8_t> data;
  uint8_t value = 1;
  for (size_t l : lengths) data.insert(data.end(), l, value++);
  return data;
}

}  // namespace

TEST(RunDeflate, InflatesToTheInput) {
  std::mt19937 random(7);
  std::vector<uint8_t> noise(300000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  // Symbol k appears Fibonacci(k) times: an optimal code would be 25 bits deep.
  std::vector<uint8_t> skewed;
  for (size_t k = 0, a = 1, b = 1; k < 26; ++k, b = a + b, a = b - a) skewed.insert(skewed.end(), a, static_cast<uint8_t>(k * 9));
  std::shuffle(skewed.begin(), skewed.end(), random);
  // Shading-like rows: small steps, mostly zero, a border now and then.
  std::vector<uint8_t> shading(400000);
  for (size_t i = 0; i < shading.size(); ++i)
    shading[i] = i % 5000 < 3 ? 200 : static_cast<uint8_t>(random() % 7 == 0 ? random() % 3 : 0);

  struct TCase {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"one value, several blocks", std::vector<uint8_t>(1000000, 0)},
      {"runs around the limits", Runs({1, 2, 3, 11, 12, 13, 257, 258, 259, 516, 517, 131071, 131073})},
      {"noise", noise},
      {"skewed frequencies", skewed},
      {"shading", shading},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> deflated;
    DeflateWithRuns(c.data, true, deflated);
    std::string error;
    EXPECT_EQ(Inflate(deflated, c.data.size(), error), c.data);
    EXPECT_EQ(error, "");
  }
  // Long runs and shading must actually shrink; noise may not grow much.
  std::vector<uint8_t> deflated;
  DeflateWithRuns(std::vector<uint8_t>(1000000, 0), true, deflated);
  EXPECT_LT(deflated.size(), 10000u);
  deflated.clear();
  DeflateWithRuns(shading, true, deflated);
  EXPECT_LT(deflated.size(), shading.size() / 4);
  deflated.clear();
  DeflateWithRuns(noise, true, deflated);
  EXPECT_LT(deflated.size(), noise.size() + noise.size() / 100);
}

TEST(RunDeflate, PiecesCodedApartJoinIntoOneStream) {
  const std::vector<uint8_t> first = Runs({5, 300, 2}), second = Runs({400, 1, 7}), third(200000, 9);
  std::vector<uint8_t> joined;
  DeflateWithRuns(first, false, joined);
  // A piece that is not the last ends on a byte boundary with an empty stored block.
  ASSERT_GE(joined.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(joined.end() - 4, joined.end()), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
  DeflateWithRuns({}, false, joined);
  DeflateWithRuns(second, false, joined);
  DeflateWithRuns(third, true, joined);
  std::vector<uint8_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  all.insert(all.end(), third.begin(), third.end());
  std::string error;
  EXPECT_EQ(Inflate(joined, all.size(), error), all);
  EXPECT_EQ(error, "");
}
