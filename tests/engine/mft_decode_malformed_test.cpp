// Damaged records: real records of a fixture table, each damaged in one way (lying
// offsets and lengths, cut short, numbers beyond the table, parent loops), decoded with
// the rest of the table. A damaged record is skipped or cut short; it is never read past
// (each record is fed from a heap block of its own, so the sanitizer build sees any such
// read), nothing hangs, the index arrays do not grow, and every other entry comes out
// exactly as from the undamaged table.
#include <gtest/gtest.h>

#include <functional>

#include "support/mft_tables.h"

using namespace mft_tables;

namespace {

enum class TOutcome {
  Dropped,    // no name of the record (nor anything below it) is left
  Kept,       // every name of the record is still there; its sizes may differ
  Unchanged,  // the record comes out exactly as before
  Any,        // only safety: the rest of the tree is untouched
};

// Where in a fixed-up record the attributes of interest are.
struct TRecordView {
  uint8_t* rec;
  size_t size;

  size_t Attr(uint32_t type, bool named = false) const {
    const size_t pos = FindAttr(rec, size, type, named);
    if (pos == std::string::npos) throw std::runtime_error("record lacks attribute " + std::to_string(type));
    return pos;
  }
  uint8_t* At(size_t pos) const { return rec + pos; }
  uint8_t* Value(uint32_t type) const { return rec + Attr(type) + Get16(rec + Attr(type) + 20); }
  uint8_t* Runs(uint32_t type) const { return rec + Attr(type) + Get16(rec + Attr(type) + 32); }
  size_t End(uint32_t type) const { return Attr(type) + Get32(rec + Attr(type) + 4); }
};

constexpr uint32_t SI = 0x10, FN = 0x30, DATA = 0x80;
constexpr uint64_t kFarAway = 0x0000FFFFFFFFFFFFull;

struct TCase {
  const char* what;
  const char* path;  // the damaged record, by a name it has in the undamaged tree
  std::function<void(TRecordView&, uint64_t tableSize, uint64_t other)> damage;
  TOutcome outcome;
  bool extension = false;  // damage the file's extension record with data runs instead
  uint64_t maxFileSize = UINT64_MAX;
  const char* other = nullptr;  // a record the damage refers to, by name
};

// Makes room for a resident attribute list right after the standard information and
// fills it with three entries (standard information, file name, data in record 30).
// Real fixtures carry only non-resident lists (ntfs-3g writes no other kind), so these
// are the few bytes that stand in for one. Returns the list's value.
uint8_t* InsertAttributeList(TRecordView& v) {
  const size_t at = v.Attr(FN), used = Get32(v.rec + 24);
  constexpr size_t kLen = 24 + 3 * 32;
  if (used + kLen > v.size - 8) throw std::runtime_error("no room for an attribute list");
  std::memmove(v.rec + at + kLen, v.rec + at, used - at);
  Put32(v.rec + 24, static_cast<uint32_t>(used + kLen));
  uint8_t* a = v.rec + at;
  std::memset(a, 0, kLen);
  Put32(a, 0x20);
  Put32(a + 4, kLen);
  Put32(a + 16, 3 * 32);
  Put16(a + 20, 24);
  const uint32_t types[] = {SI, FN, DATA};
  const uint64_t self = Get32(v.rec + 44);
  for (int i = 0; i < 3; ++i) {
    uint8_t* e = a + 24 + 32 * i;
    Put32(e, types[i]);
    Put16(e + 4, 32);
    Put64(e + 16, i == 2 ? 30 : self);
  }
  return a + 24;
}

const TCase kCases[] = {
    // The update sequence array.
    {"update sequence offset past the record", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 4, 0xFFFF); }, TOutcome::Dropped},
    {"update sequence array ending past the record", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 4, static_cast<uint16_t>(v.size - 2)); }, TOutcome::Dropped},
    {"update sequence count huge", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 6, 0xFFFF); }, TOutcome::Unchanged},
    {"update sequence count 0", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 6, 0); }, TOutcome::Unchanged},
    {"update sequence array inside the attributes", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 4, static_cast<uint16_t>(v.Attr(FN))); }, TOutcome::Any},
    // The first attribute's offset.
    {"first attribute at the record end", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 20, static_cast<uint16_t>(v.size)); }, TOutcome::Dropped},
    {"first attribute far past the record", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 20, 0xFFFF); }, TOutcome::Dropped},
    {"first attribute header cut by the record end", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 20, static_cast<uint16_t>(v.size - 4)); }, TOutcome::Dropped},
    {"first attribute at the record header", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 20, 0); }, TOutcome::Dropped},
    {"first attribute inside the file name", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.rec + 20, static_cast<uint16_t>(v.Attr(FN) + 2)); }, TOutcome::Any},
    // Attribute lengths.
    {"standard information of length 0", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(SI)) + 4, 0); }, TOutcome::Dropped},
    {"file name of length 0", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(FN)) + 4, 0); }, TOutcome::Dropped},
    {"data of length 0 after the name", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(DATA)) + 4, 0); }, TOutcome::Kept},
    {"file name of length 0xFFFFFFFF", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(FN)) + 4, 0xFFFFFFFF); }, TOutcome::Dropped},
    {"file name of length 8, shorter than a header", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(FN)) + 4, 8); }, TOutcome::Dropped},
    {"file name of length 23", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(FN)) + 4, 23); }, TOutcome::Dropped},
    {"file name running to the record end", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(FN)) + 4, static_cast<uint32_t>(v.size - v.Attr(FN))); }, TOutcome::Dropped},
    {"standard information 4 bytes too long", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(SI)) + 4, Get32(v.At(v.Attr(SI)) + 4) + 4); }, TOutcome::Any},
    {"non-resident data longer than the record", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(DATA)) + 4, 0x10000); }, TOutcome::Kept},
    {"non-resident data shorter than its header", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(DATA)) + 4, 40); }, TOutcome::Kept},
    // Resident value offsets and lengths.
    {"file name value offset past the attribute", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.At(v.Attr(FN)) + 20, 0xFFFF); }, TOutcome::Dropped},
    {"file name value length 0xFFFFFFFF", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(FN)) + 16, 0xFFFFFFFF); }, TOutcome::Dropped},
    {"file name value one byte past the attribute", "small/tiny.txt",
     [](TRecordView& v, uint64_t, uint64_t) {
       uint8_t* a = v.At(v.Attr(FN));
       Put32(a + 16, Get32(a + 4) - Get16(a + 20) + 1);
     },
     TOutcome::Dropped},
    {"standard information value length 0xFFFFFFFF", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(SI)) + 16, 0xFFFFFFFF); }, TOutcome::Kept},
    {"resident data value length 0xFFFFFFFF", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(v.At(v.Attr(DATA)) + 16, 0xFFFFFFFF); }, TOutcome::Kept, false, 1024},
    {"resident data value offset past the attribute", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.At(v.Attr(DATA)) + 20, 0xFFFF); }, TOutcome::Kept, false, 1024},
    // File name lengths.
    {"name of 255 units in a short value", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { v.Value(FN)[64] = 255; }, TOutcome::Dropped},
    {"name one unit longer than its value", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { ++v.Value(FN)[64]; }, TOutcome::Dropped},
    {"one of four names too long", "links-a/shared.bin", [](TRecordView& v, uint64_t, uint64_t) { v.Value(FN)[64] = 255; }, TOutcome::Any},
    // Data runs.
    {"mapping pairs at the attribute end", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.At(v.Attr(DATA)) + 32, static_cast<uint16_t>(Get32(v.At(v.Attr(DATA)) + 4))); }, TOutcome::Kept},
    {"mapping pairs far past the record", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.At(v.Attr(DATA)) + 32, 0xFFFF); }, TOutcome::Kept},
    {"runs without their terminator", "small/nonresident-5000.txt",
     [](TRecordView& v, uint64_t, uint64_t) {
       for (uint8_t* p = v.Runs(DATA); p < v.rec + v.End(DATA); ++p) *p = 0x11;
     },
     TOutcome::Kept},
    {"run header whose bytes pass the attribute end", "small/nonresident-5000.txt",
     [](TRecordView& v, uint64_t, uint64_t) {
       uint8_t* runs = v.Runs(DATA);
       std::memset(runs, 0x11, v.rec + v.End(DATA) - runs);  // runs of one cluster up to...
       v.rec[v.End(DATA) - 3] = 0x88;                         // ...one needing 16 more bytes
     },
     TOutcome::Kept},
    {"run header with 15 length bytes", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { v.Runs(DATA)[0] = 0x1F; }, TOutcome::Kept},
    {"extension record's runs all 0xFF", "sparse/holes.bin",
     [](TRecordView& v, uint64_t, uint64_t) {
       for (uint8_t* p = v.Runs(DATA); p < v.rec + v.End(DATA); ++p) *p = 0xFF;
     },
     TOutcome::Any, true},
    {"extension record's mapping pairs far past the record", "sparse/holes.bin", [](TRecordView& v, uint64_t, uint64_t) { Put16(v.At(v.Attr(DATA)) + 32, 0xFFFF); }, TOutcome::Any, true},
    // Attribute lists.
    {"well-formed resident attribute list", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { InsertAttributeList(v); }, TOutcome::Unchanged},
    {"attribute list entry of length 0", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(InsertAttributeList(v) + 4, 0); }, TOutcome::Unchanged},
    {"second attribute list entry of length 0", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(InsertAttributeList(v) + 32 + 4, 0); }, TOutcome::Unchanged},
    {"attribute list entry of length 1", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(InsertAttributeList(v) + 4, 1); }, TOutcome::Unchanged},
    {"attribute list entry of length 0xFFFF", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put16(InsertAttributeList(v) + 4, 0xFFFF); }, TOutcome::Unchanged},
    {"attribute list longer than its attribute", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put32(InsertAttributeList(v) - 24 + 16, 0x10000); }, TOutcome::Unchanged},
    {"attribute list naming a record far beyond the table", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put64(InsertAttributeList(v) + 64 + 16, kFarAway); }, TOutcome::Unchanged},
    // Parent and base numbers.
    {"parent far beyond the table", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put64(v.Value(FN), kFarAway); }, TOutcome::Dropped},
    {"parent just beyond the table", "small/tiny.txt", [](TRecordView& v, uint64_t n, uint64_t) { Put64(v.Value(FN), n); }, TOutcome::Dropped},
    {"parent at 2^40", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put64(v.Value(FN), uint64_t{1} << 40); }, TOutcome::Dropped},
    {"file that is its own parent", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put64(v.Value(FN), Get32(v.rec + 44)); }, TOutcome::Dropped},
    {"base record far beyond the table", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { Put64(v.rec + 32, kFarAway); }, TOutcome::Dropped},
    {"extension record's base far beyond the table", "sparse/holes.bin", [](TRecordView& v, uint64_t, uint64_t) { Put64(v.rec + 32, kFarAway); }, TOutcome::Any, true},
    {"extension record's base just beyond the table", "sparse/holes.bin", [](TRecordView& v, uint64_t n, uint64_t) { Put64(v.rec + 32, n); }, TOutcome::Any, true},
    // Parent loops.
    {"file whose parent is a file", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t other) { Put64(v.Value(FN), other); }, TOutcome::Dropped, false, UINT64_MAX, "small/nonresident-5000.txt"},
    // Parent loops.
    {"folder that is its own parent", "small", [](TRecordView& v, uint64_t, uint64_t) { Put64(v.Value(FN), Get32(v.rec + 44)); }, TOutcome::Dropped},
    {"two folders each the other's parent", "links-c", [](TRecordView& v, uint64_t, uint64_t other) { Put64(v.Value(FN), other); }, TOutcome::Dropped, false, UINT64_MAX, "links-c/deeper"},
    {"three folders in a circle", "deep/level000", [](TRecordView& v, uint64_t, uint64_t other) { Put64(v.Value(FN), other); }, TOutcome::Dropped, false, UINT64_MAX, "deep/level000/level001/level002"},
    // Records cut short (the rest zeroed).
    {"cut at the first attribute", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { std::memset(v.At(v.Attr(SI)), 0, v.size - v.Attr(SI)); }, TOutcome::Dropped},
    {"cut inside the file name", "small/tiny.txt", [](TRecordView& v, uint64_t, uint64_t) { std::memset(v.Value(FN) + 30, 0, v.size - (v.Value(FN) + 30 - v.rec)); }, TOutcome::Dropped},
    {"cut inside the data runs", "small/nonresident-5000.txt", [](TRecordView& v, uint64_t, uint64_t) { std::memset(v.Runs(DATA) + 1, 0, v.size - (v.Runs(DATA) + 1 - v.rec)); }, TOutcome::Kept},
};

class MftDecodeMalformed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    table = new TTable(FixtureTable("ntfs", "features.img"));
    if (table->Count() == 0) return;
    TNTFS_FILES store(u"/vol", false);
    store.FRootName = u"/vol";
    FeedTable(store, *table);
    clean = new TListing(Listing(store));
  }
  static void TearDownTestSuite() {
    delete table;
    delete clean;
    table = nullptr;
    clean = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ntfs_images::HaveTool("icat")) << "sleuthkit is missing: run scripts/install-deps.sh";
    ASSERT_GT(table->Count(), 3000u);
  }

  static TTable* table;
  static TListing* clean;
};
TTable* MftDecodeMalformed::table = nullptr;
TListing* MftDecodeMalformed::clean = nullptr;

bool Below(const std::string& path, const std::string& folder) { return path.rfind(folder + "/", 0) == 0; }

// Every entry's chain of parents reaches the root in as many steps as there are entries.
bool AllReachTheRoot(const TNTFS_FILES& store) {
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r || r == store.MFTRoot) continue;
    size_t steps = 0;
    const TMFT_RECORD* a = r->ParentMFTRec;
    while (a && a != store.MFTRoot && steps++ < store.FFileList.size()) a = a->ParentMFTRec;
    if (a != store.MFTRoot || !r->Filename) return false;
  }
  return true;
}

}  // namespace

TEST_F(MftDecodeMalformed, DamagedRecordsAreSkippedOrCutShortAndNothingElseChanges) {
  const uint64_t n = table->Count();
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(clean->count(c.path)) << c.path;
    const uint64_t target = clean->at(c.path).RecNo;
    const bool folder = clean->at(c.path).Folder;
    TTable t = *table;
    uint64_t damaged = target;
    if (c.extension) {
      for (uint64_t e : ExtensionRecords(t, target))
        if (FindAttr(t.Record(e), t.RecordSize, DATA) != std::string::npos) damaged = e;
      ASSERT_NE(damaged, target);
    }
    TRecordView view{t.Record(damaged), t.RecordSize};
    const uint64_t other = c.other ? clean->at(c.other).RecNo : 0;
    const uint32_t sequenceArray = Get32(view.rec + 4);
    ASSERT_NO_THROW(c.damage(view, n, other));
    // Damage that moved bytes to a sector end must survive the decoder's fixups: the
    // array gets the bytes that are there now (unless the array itself is the damage).
    if (Get32(view.rec + 4) == sequenceArray)
      for (size_t i = 1; i < Get16(view.rec + 6) && i * 512 <= view.size; ++i)
        std::memcpy(view.rec + Get16(view.rec + 4) + 2 * i, view.rec + i * 512 - 2, 2);

    TNTFS_FILES store(u"/vol", false);
    store.FRootName = u"/vol";
    ASSERT_NO_THROW(FeedTable(store, t));
    store.CalculateDirSizes(true, false, false, false, false);
    ASSERT_NE(store.MFTRoot, nullptr);
    EXPECT_EQ(store.FFileListIndex.size(), n);
    EXPECT_EQ(store.FDirListIndex.size(), n);
    EXPECT_TRUE(AllReachTheRoot(store));

    // Which names the damage may touch: those of the record, and below it if a folder.
    std::vector<std::string> own;
    for (const auto& [path, e] : *clean)
      if (e.RecNo == target || (folder && Below(path, c.path))) own.push_back(path);
    auto touched = [&](const std::string& path, const TListed& e) {
      return e.RecNo == target || (folder && Below(path, c.path)) ||
             std::find(own.begin(), own.end(), path) != own.end();
    };
    const TListing have = Listing(store);
    TListing expectOthers, haveOthers;
    for (const auto& [path, e] : *clean)
      if (!touched(path, e)) expectOthers[path] = e;
    for (const auto& [path, e] : have)
      if (!touched(path, e)) haveOthers[path] = e;
    EXPECT_EQ(ListingDiff(haveOthers, expectOthers), "");

    for (const std::string& path : own) {
      const auto it = have.find(path);
      switch (c.outcome) {
        case TOutcome::Dropped:
          EXPECT_EQ(it, have.end()) << path << " is still there";
          break;
        case TOutcome::Kept:
          EXPECT_NE(it, have.end()) << path << " is gone";
          break;
        case TOutcome::Unchanged:
          if (it == have.end()) ADD_FAILURE() << path << " is gone";
          else EXPECT_EQ(ListingDiff({*it}, {{path, clean->at(path)}}), "");
          break;
        case TOutcome::Any:
          break;
      }
      if (it != have.end()) {
        EXPECT_LE(it->second.FileSize, c.maxFileSize) << path;
      }
    }
  }
}

TEST_F(MftDecodeMalformed, RecordSizeSmallerThanTheRecordsCutsEveryRecordShort) {
  // 1024-byte records read as 512-byte ones: each buffer ends halfway through a record,
  // its update sequence array points past that end, and attributes run over it.
  TTable half = *table;
  half.RecordSize = 512;
  TNTFS_FILES store(u"/vol", false);
  store.FRootName = u"/vol";
  ASSERT_NO_THROW(FeedTable(store, half));
  store.CalculateDirSizes(true, false, false, false, false);
  // Records whose parent's number still lands on the root survive, cut short.
  ASSERT_NE(store.MFTRoot, nullptr);
  EXPECT_GT(store.MFTRoot->SubFoldersNumFiles(), 5);
  EXPECT_EQ(store.FFileListIndex.size(), half.Count());
  EXPECT_TRUE(AllReachTheRoot(store));
}
