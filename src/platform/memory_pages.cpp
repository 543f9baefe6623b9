#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
}

void* AllocatePageBlock(size_t bytes, bool largePages) {
  const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* block = std::aligned_alloc(kLargePage, rounded);
#ifdef MADV_HUGEPAGE
  // Only advice: where large pages are off or scarce the block is made of small ones.
  if (block && largePages) (void)madvise(block, rounded, MADV_HUGEPAGE);
#else
  (void)largePages;
#endif
  return block;
}

void FreePageBlock(void* block) { std::free(block); }

void PrefaultForWriting(void* first, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(first) + bytes) & ~(page - 1);
  // Only the pages wholly inside, and a failure (an older kernel) only costs the time.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)first, (void)bytes;
#endif
}
