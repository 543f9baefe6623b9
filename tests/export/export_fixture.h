// Shared by the export tests: a small store with the cases the exports must get right
// (hard links, names without extension, quotes, file groups), the tree over it, time
// zones, reading files back and comparing with golden files.
// Set QV_UPDATE_GOLDEN=1 to write the golden files instead of comparing.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "platform/local_time.h"
#include "support/calendar_time.h"
#include "support/store_builder.h"
#include "tree/result_tree.h"
#include "support/zone_guard.h"
#include "support/read_all.h"

namespace export_fixture {

// The moment the exports' runs started: 2024-03-05 14:07:09 local time.
inline std::tm StartTime() { return CalendarTime(2024, 3, 5, 14, 7, 9); }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Compares `text` with tests/export/golden/<name>.
inline void ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = std::string(QV_SOURCE_DIR) + "/tests/export/golden/" + name;
  if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    WriteFile(path, text);
    return;
  }
  EXPECT_EQ(ReadAll(path), text) << "differs from " << path;
}

// /data with a folder holding a hard-linked pair and a name without extension, an empty
// folder, and four files in the root (so the tree gathers them under a file-group node),
// one of them with a quote and a comma in its name.
struct TSample {
  TNTFS_FILES_ARRAY m;
  std::vector<TDiskSizeInfo> ds;
  TResultTree tree;

  explicit TSample(int sortby = 1) {
    TStoreBuilder b(u"/data", u'/');
    const TDateTime summer = At(2024, 7, 1, 12, 0, 0), winter = At(2023, 1, 15, 8, 30, 0);
    b.root->ModifiedDate = summer;
    const PMFT_RECORD docs = b.Folder(b.root, u"docs");
    docs->ModifiedDate = winter;
    b.File(docs, u"a.b.txt", 1000, 4096, summer)->DOSAttrib = 0x20;
    const PMFT_RECORD readme = b.File(docs, u"README", 150, 4096, winter);
    readme->DOSAttrib = 0x21;
    readme->LastAccessDate = At(2024, 2, 1, 0, 0, 1);
    readme->CreatedDate = At(2022, 12, 31, 23, 59, 59);
    const PMFT_RECORD copy = b.File(docs, u"copy.txt", 1000, 4096, summer);
    copy->DOSAttrib = 0x20;
    copy->DoNotCountFlag = true;  // a further name of a.b.txt
    b.Folder(b.root, u"empty")->ModifiedDate = winter;
    b.File(b.root, u"photo.JPG", 2048, 4096, summer)->DOSAttrib = 0x20;
    b.File(b.root, u".gitignore", 10, 4096, winter)->DOSAttrib = 0x22;
    b.File(b.root, u"archive.tar.gz", 5000, 8192, summer)->DOSAttrib = 0x20;
    b.File(b.root, u"say \"hi\", ok.txt", 20, 4096, winter)->DOSAttrib = 0x20;
    b.Totals();
    m.push_back(std::move(b.store));
    TDiskSizeInfo d;
    d.hastotalandfreespace = true;
    d.totalspace = 1000000000;
    d.freespace = 400000000;
    d.reservedspace = 5000;
    ds.push_back(d);
    tree.LoadTree(m);
    tree.SetSort(TreeSortForSortBy(sortby));
  }
};

}  // namespace export_fixture
