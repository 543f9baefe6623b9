#include "platform/memory_prefault.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

// Faulting pages in must never change what they hold, including the partial pages at
// either end of a range that is not page-aligned.
TEST(MemoryPrefault, KeepsWhatTheMemoryHolds) {
  std::vector<unsigned char> bytes(3 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  PrefaultForWriting(bytes.data() + 100, bytes.size() - 200);
  PrefaultForWriting(bytes.data(), 0);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7 + 3)) << i;
}
