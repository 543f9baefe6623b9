#include "platform/memory_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Faulting pages in must never change what they hold, including the partial pages at
// either end of a range that is not page-aligned.
TEST(MemoryPages, PrefaultKeepsWhatTheMemoryHolds) {
  std::vector<unsigned char> bytes(3 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  PrefaultForWriting(bytes.data() + 100, bytes.size() - 200);
  PrefaultForWriting(bytes.data(), 0);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7 + 3)) << i;
}

// Blocks start on a large-page boundary either way (chunks are whole large pages) and
// hold what is written to them up to their end.
TEST(MemoryPages, BlocksAreAlignedAndUsableToTheirEnd) {
  for (bool large : {false, true}) {
    const size_t bytes = (3 << 20) + 100;
    auto* block = static_cast<unsigned char*>(AllocatePageBlock(bytes, large));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 << 20), 0u) << large;
    for (size_t i = 0; i < bytes; i += 4096) block[i] = static_cast<unsigned char>(i >> 12);
    block[bytes - 1] = 0xAB;
    PrefaultForWriting(block, bytes);
    for (size_t i = 0; i < bytes - 1; i += 4096) ASSERT_EQ(block[i], static_cast<unsigned char>(i >> 12));
    EXPECT_EQ(block[bytes - 1], 0xAB);
    FreePageBlock(block);
  }
}
