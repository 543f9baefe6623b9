// Record allocation: each allocator hands out one record type, zeroed, at that type's
// stride, and never moves what it handed out; and a store allocates the type its kind
// of source needs.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/store/record_allocator.h"
#include "support/ntfs_images.h"

namespace {

bool AllBytesAre(const void* p, size_t n, unsigned char value) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != value) return false;
  return true;
}

// Fills every record completely with its own byte: a stride shorter than the type, or
// a record handed out twice, shows as a neighbour's byte.
template <class T>
void CheckAllocatorOf() {
  SCOPED_TRACE(sizeof(T));
  TRecordAllocator alloc{TRecordType<T>{}};
  EXPECT_EQ(alloc.RecordSize(), sizeof(T));
  constexpr size_t kCount = 40000;  // more than two chunks
  std::vector<PMFT_RECORD> records;
  for (size_t i = 0; i < kCount; ++i) {
    PMFT_RECORD r = alloc.NewRecord();
    ASSERT_TRUE(AllBytesAre(r, sizeof(T), 0)) << i;
    std::memset(static_cast<void*>(r), static_cast<int>(i % 251 + 1), sizeof(T));
    records.push_back(r);
  }
  for (size_t i = 0; i < kCount; ++i)
    ASSERT_TRUE(AllBytesAre(records[i], sizeof(T), static_cast<unsigned char>(i % 251 + 1))) << i;
  EXPECT_EQ(alloc.BytesReserved() % sizeof(T), 0u);
  EXPECT_GE(alloc.BytesReserved(), kCount * sizeof(T));

  // A freed record comes back whole and zeroed, the part beyond the common record too.
  alloc.DisposeRecord(records[12345]);
  PMFT_RECORD again = alloc.NewRecord();
  EXPECT_EQ(again, records[12345]);
  EXPECT_TRUE(AllBytesAre(again, sizeof(T), 0));

  TRecordAllocator other{TRecordType<T>{}};
  PMFT_RECORD foreign = other.NewRecord();
  TMFT_RECORD onStack{};
  EXPECT_TRUE(alloc.Holds(records.front()));
  EXPECT_TRUE(alloc.Holds(records.back()));
  EXPECT_FALSE(alloc.Holds(foreign));
  EXPECT_FALSE(alloc.Holds(&onStack));
  // Inside a record but not at its start; only the address is compared.
  EXPECT_FALSE(alloc.Holds(reinterpret_cast<PMFT_RECORD>(reinterpret_cast<char*>(records[7]) + 8)));
  alloc.Reset();
  EXPECT_FALSE(alloc.Holds(records.front()));
}

}  // namespace

TEST(RecordAllocator, RecordsAreZeroedSpacedByTheirTypeAndNeverMove) {
  CheckAllocatorOf<TMFT_RECORD>();
  CheckAllocatorOf<TMftEntry>();
}

TEST(RecordAllocator, OnlyStoresThatReadATableHoldMftEntries) {
  const std::string image = ntfs_images::Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  struct Case {
    const char* what;
    std::unique_ptr<TNTFS_FILES> store;
    bool mft;
  } cases[] = {
      {"walk", TNTFS_FILES::CreateSlow(u"/data"), false},
      {"CSV import", TNTFS_FILES::CreateCsv(u"/data/x.csv"), false},
      {"table read later (dump, helper)", std::make_unique<TNTFS_FILES>(u"/mnt/x", false), true},
      {"volume", std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(image)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.store->HoldsMftEntries(), c.mft);
    PMFT_RECORD r = c.store->NewRecord();
    if (c.mft) {
      EXPECT_EQ(c.store->MftState(r), static_cast<TMftEntry*>(r));
      EXPECT_EQ(c.store->MftState(nullptr), nullptr);
    } else {
      // MFT code on a store of plain records is refused, never a cast.
      EXPECT_THROW(c.store->MftState(r), std::logic_error);
      // A record in use with no attributes, which merging would give an entry.
      std::vector<uint8_t> record(1024, 0);
      std::memcpy(record.data(), "FILE", 4);
      record[20] = 56;  // first attribute: the end marker
      record[22] = FRF_IN_USE;
      std::memset(record.data() + 56, 0xFF, 4);
      c.store->FVolData.BytesPerFileRecordSegment = 1024;
      EXPECT_THROW(c.store->ProcessRecord(record.data(), 30, false), std::exception);
    }
  }
}

// Reserved memory is handed out in order, after what the current chunk still holds, and
// only records actually handed out count as the allocator's.
TEST(RecordAllocator, ReservedSpansAreHandedOutInOrder) {
  TRecordAllocator alloc;
  PMFT_RECORD first = alloc.NewRecord();
  const std::vector<TRecordAllocator::TSpan> spans = alloc.ReserveRecords(40000);
  size_t room = 0;
  for (const auto& s : spans) room += s.Bytes / sizeof(TMFT_RECORD);
  ASSERT_GE(room, 40000u);
  const auto* firstSpanStart = reinterpret_cast<const TMFT_RECORD*>(spans[0].First);
  EXPECT_EQ(firstSpanStart, first + 1);
  EXPECT_FALSE(alloc.Holds(firstSpanStart));
  size_t span = 0, inSpan = 0;
  for (size_t i = 0; i < room; ++i) {
    PMFT_RECORD r = alloc.NewRecord();
    ASSERT_EQ(reinterpret_cast<std::byte*>(r), spans[span].First + inSpan * sizeof(TMFT_RECORD)) << i;
    ASSERT_TRUE(alloc.Holds(r));
    if (++inSpan * sizeof(TMFT_RECORD) == spans[span].Bytes) ++span, inSpan = 0;
  }
  PMFT_RECORD beyond = alloc.NewRecord();  // past the reservation: a new chunk
  for (const auto& s : spans)
    EXPECT_FALSE(reinterpret_cast<std::byte*>(beyond) >= s.First &&
                 reinterpret_cast<std::byte*>(beyond) < s.First + s.Bytes);
  EXPECT_TRUE(alloc.Holds(beyond));
}
