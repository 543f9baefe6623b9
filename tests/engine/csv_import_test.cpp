/*
 * Tests the import that builds a TNTFS_FILES store from a CSV or TSV listing, together with the
 * name helpers of csv_format and the TCsvRowReader beneath them. Most tests write text into a
 * TempFile, and Scan creates the store with CreateCsv and then runs ProcessMFTRecords. The checks
 * read the records by full path through ByPath, and some call CalculateDirSizes first so that
 * folder totals exist. Failures come back in WasError and ErrorMEssage rather than as exceptions,
 * and the message names the physical line. The CsvRows tests feed the reader in small chunks
 * through a callback, to show that fields and line numbers do not depend on where a read ends.
 */
#include "engine/csv/csv_import.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/csv/csv_format.h"
#include "base/name_codec.h"
#include "platform/local_time.h"
#include "support/zone_guard.h"

namespace {

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& content) {
    // mkdtemp replaces the XXXXXX in this array in place, and FDir copies the result before the
    // array goes out of scope.
    char dir[] = "/tmp/qv-csv-XXXXXX";
    FDir = mkdtemp(dir);
    FPath = FDir + "/" + name;
    std::ofstream(FPath, std::ios::binary) << content;
  }
  // The file is removed first because rmdir removes only an empty folder, so this cleanup handles
  // exactly the one file the constructor wrote.
  ~TempFile() {
    std::remove(FPath.c_str());
    rmdir(FDir.c_str());
  }
  // CreateCsv takes UTF-16 paths, so the UTF-8 bytes are converted here.
  std::u16string Path() const { return NameFromBytes(FPath); }

 private:
  std::string FDir, FPath;
};

// The store made from a file the way a scan makes it.
std::unique_ptr<TNTFS_FILES> Scan(const std::u16string& path) {
  // CreateCsv only makes the store; ProcessMFTRecords is the call that reads the file and fills
  // it.
  auto store = TNTFS_FILES::CreateCsv(path);
  store->ProcessMFTRecords();
  return store;
}

std::unique_ptr<TNTFS_FILES> ScanText(const std::string& name, const std::string& text) {
  // f is destroyed when ScanText returns, so the store is inspected after its source file has been
  // removed.
  TempFile f(name, text);
  return Scan(f.Path());
}

// Every record by its full path.
std::map<std::u16string, PMFT_RECORD> ByPath(const TNTFS_FILES& s) {
  // std::map orders the UTF-16 paths, so lists built from it come out sorted: "C:\\Users" comes
  // before "C:\\pagefile.sys" because 'U' < 'p'.
  std::map<std::u16string, PMFT_RECORD> m;
  // Null slots in FFileList are skipped.
  for (PMFT_RECORD r : s.FFileList)
    if (r) m[s.GetFullPath(r)] = r;
  return m;
}

std::string Utf8(const std::u16string& s) { return NameToBytes(s); }

// Column order for every row written below: path, size, allocated size, modified time, DOS
// attributes, file count, folder count.
const char kHeader[] = "name,size,alloc,modified,attributes,files,folders\n";

}  // namespace

TEST(CsvImport, WindowsDriveExport) {
  // The fixture's times are local, so they only turn into the expected UTC values under this zone.
  ZoneGuard zone(kCentralEurope);
  auto store = Scan(NameFromBytes(QV_SOURCE_DIR "/tests/fixtures/csv/windows_drive.csv"));
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_TRUE(store->WasCSVFile);
  EXPECT_TRUE(store->CSVHasFilesFlag);
  EXPECT_EQ(store->PathDelimiter(), u'\\');
  ASSERT_NE(store->MFTRoot, nullptr);
  EXPECT_EQ(store->MFTRoot->RecNo, ROOT_RECNO);
  EXPECT_EQ(Utf8(store->GetFullPath(store->MFTRoot)), "C:\\");

  auto paths = ByPath(*store);
  std::vector<std::string> names;
  for (auto& [path, r] : paths) names.push_back(Utf8(path));
  // The map order holds here too: "copy of…" sorts before "report.docx", and "README" before both
  // because 'R' < 'c'.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "C:\\", "C:\\Users", "C:\\Users\\me", "C:\\Users\\me\\README",
                       "C:\\Users\\me\\copy of report.docx", "C:\\Users\\me\\report.docx",
                       "C:\\pagefile.sys"}));

  const PMFT_RECORD readme = paths[u"C:\\Users\\me\\README"];
  // 33 is the read-only bit (1) plus the archive bit (32).
  EXPECT_EQ(readme->DOSAttrib, 33u);
  EXPECT_FALSE(readme->IsFolder());
  // Summer and winter times each go back to UTC with their own offset.
  EXPECT_NEAR(readme->ModifiedDate, At(2023, 7, 1, 10, 30, 0), 1e-9);
  EXPECT_NEAR(store->MFTRoot->ModifiedDate, At(2024, 3, 5, 13, 7, 9), 1e-9);
  // Only the copy carries DoNotCountFlag, so its allocated size is counted once in the root's
  // 12288 below.
  EXPECT_TRUE(paths[u"C:\\Users\\me\\copy of report.docx"]->DoNotCountFlag);
  EXPECT_FALSE(paths[u"C:\\Users\\me\\report.docx"]->DoNotCountFlag);
  EXPECT_EQ(paths[u"C:\\Users"]->DOSAttrib, 16u);

  const TDiskSizeInfo& d = store->CSVDinfo;
  EXPECT_TRUE(d.hastotalandfreespace);
  EXPECT_EQ(d.totalspace, 500107862016u);
  EXPECT_EQ(d.freespace, 200000000000u);
  // The used space is the total minus the free space: 500107862016 − 200000000000 = 300107862016.
  EXPECT_EQ(d.usedspace, 300107862016u);
  EXPECT_EQ(d.reservedspace, 1048576u);

  // The Sub* totals are only filled by CalculateDirSizes, so every test calls it before checking
  // them.
  store->CalculateDirSizes(true, store->WasCSVFile, store->CSVHasFilesFlag, false, false);
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 2250u);
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSizeAlloc(), 12288u);  // the hard link's once
  EXPECT_EQ(store->MFTRoot->SubFoldersNumFiles(), 4);
  EXPECT_EQ(store->MFTRoot->SubFoldersNumDirs(), 2);
}

TEST(CsvImport, LinuxFolderExportKeepsItsRoot) {
  // A BOM, CRLF endings and trailing dots: "Makefile." and "x\\y." are read back without the dot
  // the export adds.
  const std::string text = std::string("\xEF\xBB\xBF") + kHeader +
                           "\"/home/me/\",30,8192,2024/01/02 03:04:05,16,3,1\r\n"
                           "\"/home/me/sub/\",20,4096,2024/01/02 03:04:05,16,2,0\r\n"
                           "\"/home/me/sub/a.txt\",10,4096,2024/01/02 03:04:05,32,0,0\r\n"
                           "\"/home/me/sub/Makefile.\",10,0,2024/01/02 03:04:05,32,0,0\r\n"
                           "\"/home/me/x\\y.\",10,4096,2024/01/02 03:04:05,32,0,0\r\n";
  auto store = ScanText("tree.csv", text);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_EQ(store->PathDelimiter(), u'/');
  ASSERT_NE(store->MFTRoot, nullptr);
  // The scanned folder is the root again, named by its path, with the root's number.
  EXPECT_EQ(Utf8(std::u16string(store->MFTRoot->Filename)), "/home/me");
  EXPECT_EQ(store->MFTRoot->RecNo, ROOT_RECNO);
  // Five rows make five records, two of them folders (the root and sub).
  EXPECT_EQ(store->FFileList.size(), 5u);
  EXPECT_EQ(store->FDirList.size(), 2u);
  // The root can be found by number through both lookups.
  EXPECT_EQ(store->FileEntry(ROOT_RECNO), store->MFTRoot);
  EXPECT_EQ(store->DirEntry(ROOT_RECNO), store->MFTRoot);
  auto paths = ByPath(*store);
  ASSERT_TRUE(paths.count(u"/home/me/sub/Makefile"));
  ASSERT_TRUE(paths.count(u"/home/me/x\\y"));  // a backslash is part of a Linux name
  EXPECT_EQ(store->DirEntry(paths[u"/home/me/sub"]->RecNo), paths[u"/home/me/sub"]);
  store->CalculateDirSizes(true, true, store->CSVHasFilesFlag, false, false);
  // 30 = the three files of 10 bytes each.
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 30u);
  EXPECT_EQ(store->MFTRoot->SubFoldersNumFiles(), 3);
}

// Folders named only by file paths are made on the fly; the later row for "deep" fills in that
// same record.
TEST(CsvImport, MissingFoldersAreMadeAndCompletedByTheirRowLater) {
  // A files-only export, then the folder's row after its files.
  const std::string text = std::string(kHeader) +
                           "\"/srv/data/a.bin\",5,4096,2024/01/02 03:04:05,32,0,0\n"
                           "\"/srv/data/deep/er/b.bin\",7,4096,2024/01/02 03:04:05,32,0,0\n"
                           "\"/srv/data/deep/\",7,4096,2023/05/06 07:08:09,17,1,1\n"
                           "\"/srv/data/deep/er/c.bin\",1,4096,2024/01/02 03:04:05,32,0,0\n";
  auto store = ScanText("files.csv", text);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_EQ(Utf8(std::u16string(store->MFTRoot->Filename)), "/srv/data");
  auto paths = ByPath(*store);
  // root, deep, er, a.bin, b.bin and c.bin.
  EXPECT_EQ(paths.size(), 6u);  // root, deep, er and three files: no second "deep"
  const PMFT_RECORD deep = paths[u"/srv/data/deep"];
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->DOSAttrib, 17u);
  // Before CalculateDirSizes, the count comes from deep's own row, whose files column is 1.
  EXPECT_EQ(deep->SubFoldersNumFiles(), 1);
  EXPECT_EQ(paths[u"/srv/data/deep/er/c.bin"]->ParentMFTRec, paths[u"/srv/data/deep/er"]);
  store->CalculateDirSizes(true, true, true, false, false);
  // 13 = 5 + 7 + 1 from the three files.
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 13u);
  // The two folders are deep and er.
  EXPECT_EQ(store->MFTRoot->SubFoldersNumDirs(), 2);
}

TEST(CsvImport, FoldersOnlyExportKeepsItsTotals) {
  const std::string text = std::string(kHeader) +
                           "\"D:\\Data\\\",1000,8192,2024/01/02 03:04:05,16,12,3\n"
                           "\"D:\\Data\\a\\\",600,4096,2024/01/02 03:04:05,16,7,1\n"
                           "\"D:\\Data\\a\\b\\\",100,4096,2024/01/02 03:04:05,16,2,0\n"
                           "\"D:\\Data\\c\\\",400,4096,2024/01/02 03:04:05,16,5,0\n";
  // No row names a file and the extension is upper case; the totals come only from the folder
  // rows' own columns.
  auto store = ScanText("folders.CSV", text);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_FALSE(store->CSVHasFilesFlag);
  // A Windows folder export lands under its drive, which no row names.
  EXPECT_EQ(Utf8(std::u16string(store->MFTRoot->Filename)), "D:");
  store->CalculateDirSizes(true, true, store->CSVHasFilesFlag, false, false);
  auto paths = ByPath(*store);
  const PMFT_RECORD data = paths[u"D:\\Data"];
  EXPECT_EQ(data->SubFoldersTotSize(), 1000u);
  EXPECT_EQ(data->SubFoldersTotSizeAlloc(), 8192u);
  EXPECT_EQ(data->SubFoldersNumFiles(), 12);
  EXPECT_EQ(data->SubFoldersNumDirs(), 3);
  EXPECT_EQ(paths[u"D:\\Data\\a"]->SubFoldersTotSize(), 600u);
  // a and c are the direct children; b sits under a.
  EXPECT_EQ(data->Children().size(), 2u);
}

TEST(CsvImport, QuotedNamesWithQuotesSeparatorsAndLineBreaks) {
  // The split-name columns after the counts are quoted too and may hold separators.
  const std::string text = std::string(kHeader) +
                           "\"/d/\",3,0,2024/01/02 03:04:05,16,3,0\n"
                           "\"/d/say \"\"hi\"\", ok.txt\",1,0,2024/01/02 03:04:05,32,0,0,\"/\",\"d\",\"say \"\"hi\"\", ok\",\"txt\"\n"
                           "\"/d/two\nlines\",1,0,2024/01/02 03:04:05,32,0,0\n"
                           "\"/d/cr\r\nlf.\",1,0,2024/01/02 03:04:05,32,0,0\n"
                           "\"/d/bad\",1,0,2024/31/02 03:04:05,32,0,0\n";
  // The file must outlive the scan so the store's error can be checked.
  TempFile f("quoted.csv", text);
  auto store = Scan(f.Path());
  // The bad date sits on physical line 8: the line breaks inside names count.
  EXPECT_TRUE(store->WasError);
  EXPECT_EQ(store->ErrorMEssage, "Failed to import CSV file (line 8: the modified time is not a valid date)");
  auto paths = ByPath(*store);
  EXPECT_TRUE(paths.count(u"/d/say \"hi\", ok.txt"));
  EXPECT_TRUE(paths.count(u"/d/two\nlines"));
  // The export's trailing dot is taken off after the CRLF inside the name.
  EXPECT_TRUE(paths.count(u"/d/cr\r\nlf"));
}

TEST(CsvImport, TsvReadsTabsAndItsCapacityHeader) {
  // The capacity column names appear in mixed case; the empty last field of the first data row is
  // RESERVEDSPACE.
  const std::string text =
      "name\tsize\talloc\tmodified\tattributes\tfiles\tfolders\tDriveCapacity\tFREESPACE\tUSEDSPACE\tRESERVEDSPACE\r\n"
      "\"/mnt/x/\"\t10\t4096\t2024/01/02 03:04:05\t16\t1\t0\t1000\t400\t600\t\r\n"
      "\"/mnt/x/a, b.txt\"\t10\t4096\t2024/01/02 03:04:05\t32\t0\t0\r\n";
  // The .TSV extension selects tabs, so the comma in "a, b.txt" stays part of the name.
  auto store = ScanText("tree.TSV", text);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  EXPECT_TRUE(ByPath(*store).count(u"/mnt/x/a, b.txt"));
  EXPECT_EQ(store->CSVDinfo.totalspace, 1000u);
  EXPECT_EQ(store->CSVDinfo.freespace, 400u);
  EXPECT_EQ(store->CSVDinfo.usedspace, 600u);
  // The other three capacity figures are read, but the flag stays false because reserved space is
  // missing.
  EXPECT_FALSE(store->CSVDinfo.hastotalandfreespace);  // the reserved field is empty
}

TEST(CsvImport, InvalidDatesNameTheLine) {
  struct Case {
    const char* modified;
    bool ok;
  } cases[] = {
      {"2024/02/29 23:59:59", true}, {"2023/02/29 00:00:00", false}, {"2024-13-01 00:00:00", false},
      {"2024/01/01 24:00:00", false}, {"2024/01/01 00:60:00", false}, {"2024/01/01", false},
      {"", false},                    {"yyyy/mm/dd HH:nn:ss", false}, {"2024.01.01T00.00.00", true},
  };
  // The last case, with dots and a T, is accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modified);
    const std::string text = std::string(kHeader) + "\"/r/\",0,0,2024/01/01 00:00:00,16,0,0\n\n" +
                             "\"/r/f\",1,1," + c.modified + ",32,0,0\n";
    auto store = ScanText("dates.csv", text);
    EXPECT_EQ(store->WasError, !c.ok);
    EXPECT_EQ(store->ErrorMEssage,
              c.ok ? "" : "Failed to import CSV file (line 4: the modified time is not a valid date)");
  }
  // A missing file fails the import with its path in the message.
  auto missing = Scan(u"/nonexistent/quorvel/none.csv");
  EXPECT_TRUE(missing->WasError);
  EXPECT_NE(missing->ErrorMEssage.find("/nonexistent/quorvel/none.csv"), std::string::npos);
}

namespace {

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// "/…/…" of exactly `units` UTF-16 units (at least 3), `unit` being one unit's UTF-8.
std::string PathOfUnits(size_t units, const std::string& unit) {
  // Each later segment is "/" plus 200 units, 201 in all, and the first segment takes the rest.
  // For 32767: chunks = 32765 / 201 = 163, and the first segment holds 32767 − 1 − 32763 = 3
  // units, so 1 + 3 + 163 × 201 = 32767.
  const size_t chunks = (units - 2) / 201;
  std::string p = "/" + Repeat(unit, units - 1 - 201 * chunks);
  for (size_t i = 0; i < chunks; ++i) p += "/" + Repeat(unit, 200);
  return p;
}

}  // namespace

// A damaged file fails the import with the line and what is wrong with it, instead of
// losing rows or reading wrong figures; "line 0" says what the file as a whole lacks.
TEST(CsvImport, DamagedInputsFailWithLineAndReason) {
  const std::string head = std::string(kHeader) + "\"/r/\",0,0,2024/01/01 00:00:00,16,0,0\n";
  // size holds "size,alloc", split at its comma; a path ending in "/" gets folder attributes (16),
  // any other gets 32.
  auto row = [&](const std::string& path, const std::string& size = "1,0") {
    const size_t comma = size.find(',');
    return "\"" + path + "\"," + size.substr(0, comma) + "," + size.substr(comma + 1) +
           ",2024/01/01 00:00:00," + (path.back() == '/' ? "16" : "32") + ",0,0\n";
  };
  struct Case {
    // The alloc field "09223372036854775807" in "largest size" shows that leading zeros are
    // accepted.
    std::string name, text, message;  // message "" : the import succeeds
  } cases[] = {
      {"unclosed quote", head + "\"/r/a,1,0,2024/01/01 00:00:00,32,0,0\n" + row("/r/b"),
       "line 3: a quote is not closed (or one inside a field is not doubled)"},
      {"unclosed quote at the end", head + row("/r/b") + "\"/r/a,1,0,2024/01/01 00:00:00,32,0,0\n",
       "line 4: a quote is not closed"},
      {"quote not doubled", head + "\"/r/say \"hi\"\",1,0,2024/01/01 00:00:00,32,0,0\n",
       "line 3: a quote is not closed (or one inside a field is not doubled)"},
      {"negative size", head + row("/r/a", "-1,0"), "line 3: size is not a number"},
      {"size with exponent", head + row("/r/a", "1e3,0"), "line 3: size is not a number"},
      {"size beyond 64 bits", head + row("/r/a", "18446744073709551616,0"), "line 3: size is too large"},
      {"size beyond 63 bits", head + row("/r/a", "9223372036854775808,0"), "line 3: size is too large"},
      {"largest size", head + row("/r/a", "9223372036854775807,09223372036854775807"), ""},
      {"allocated size", head + row("/r/a", "1,04k"), "line 3: allocated size is not a number"},
      {"attributes", head + "\"/r/a\",1,0,2024/01/01 00:00:00,4294967296,0,0\n",
       "line 3: attribute value is too large"},
      {"folder count", head + "\"/r/d/\",1,0,2024/01/01 00:00:00,16,2,-3\n", "line 3: folder count is not a number"},
      {"file count", head + "\"/r/d/\",1,0,2024/01/01 00:00:00,16,2147483648,0\n",
       "line 3: file count is too large"},
      {"missing numbers read as 0", head + "\"/r/a\",,,2024/01/01 00:00:00,,,\n", ""},
      {"file twice", head + row("/r/a") + row("/r/b") + row("/r/a"), "line 5: the path is listed twice"},
      {"folder twice", head + row("/r/d/") + row("/r/d/x") + row("/r/d/"), "line 5: the path is listed twice"},
      {"root twice", head + row("/r/"), "line 3: the path is listed twice"},
      {"file and folder", head + row("/r/a") + row("/r/a/"),
       "line 4: the path is listed as a file and as a folder"},
      {"folder then file", head + row("/r/d/x") + row("/r/d"),
       "line 4: the path is listed as a file and as a folder"},
      {"file as a folder", head + row("/r/a") + row("/r/a/b"), "line 4: a folder of the path is listed as a file"},
      {"too many fields", head + "\"/r/a\",1,0,2024/01/01 00:00:00,32,0,0" + std::string(60, ',') + "\n",
       "line 3: the row has more than 64 fields"},
      {"capacity label and commas", "DRIVECAPACITY" + std::string(100000, ',') + "\n" + head,
       "line 1: the row has more than 64 fields"},
      {"row over 4 MiB", head + "\"/r/a\",1," + std::string(5 << 20, '0') + "\n",
       "line 3: the row is longer than 4 MiB"},
      {"longest path, in two-byte characters", head + row(PathOfUnits(32767, "\xC3\xA9") + "/"), ""},
      {"path too long", head + row(PathOfUnits(32768, "p")), "line 3: the path is longer than 32767 characters"},
      {"bad last access time",
       "name,size,alloc,modified,attributes,files,folders,LASTACCESSDATE,CREATEDDATE\n"
       "\"/r/\",0,0,2024/01/01 00:00:00,16,0,0,2024/01/01 00:00:00,2024/01/01 00:00:00\n"
       "\"/r/a\",0,0,2024/01/01 00:00:00,32,0,0,2024/02/30 00:00:00,2024/01/01 00:00:00\n",
       "line 3: the last access time is not a valid date"},
      {"empty", "", "line 0: the file is empty"},
      {"blank lines", "\xEF\xBB\xBF\r\n\r\n", "line 0: the file is empty"},
      {"header only", kHeader, "line 0: no rows below the header"},
      {"text", "some notes\nnothing, more\n", "line 0: not a CSV export: no header line and no rows"},
      {"files without folder", std::string(kHeader) + row("a.txt"),
       "line 0: no folder: every row is a file outside any folder"},
      {"rejected paths", std::string(kHeader) + row("..\\a.txt") + row("..\\b\\"),
       "line 0: no row could be used: every path was rejected"},
  };
  // An empty message means the import must succeed and leave ErrorMEssage empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = ScanText("damaged.csv", c.text);
    EXPECT_EQ(store->WasError, !c.message.empty());
    EXPECT_EQ(store->ErrorMEssage, c.message.empty() ? "" : "Failed to import CSV file (" + c.message + ")");
  }
}

// Rows that could make a record mean another file than it says are dropped; the rest
// of the file is still read.
TEST(CsvImport, UnsafeOrBrokenRowsAreDropped) {
  // One root and eight rows: "..", ".", an empty segment, a trailing "..", an embedded NUL, a
  // 256-unit name and an unquoted path are each dropped without an error, and only "kept" remains.
  const std::string text = std::string(kHeader) +
                           "\"/r/\",0,0,2024/01/01 00:00:00,16,0,0\n"
                           "\"/r/../etc/passwd\",1,0,2024/01/01 00:00:00,32,0,0\n"
                           "\"/r/./x\",1,0,2024/01/01 00:00:00,32,0,0\n"
                           "\"/r//x\",1,0,2024/01/01 00:00:00,32,0,0\n"
                           "\"/r/..\",1,0,2024/01/01 00:00:00,32,0,0\n"
                           "\"/r/nul" + std::string(1, '\0') + "x\",1,0,2024/01/01 00:00:00,32,0,0\n" +
                           "\"/r/" + std::string(256, 'n') + "\",1,0,2024/01/01 00:00:00,32,0,0\n" +
                           "/r/unquoted,1,0,2024/01/01 00:00:00,32,0,0\n"
                           "\"/r/kept\",1,0,2024/01/01 00:00:00,32,0,0\n";
  auto store = ScanText("unsafe.csv", text);
  ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
  std::vector<std::string> names;
  for (auto& [path, r] : ByPath(*store)) names.push_back(Utf8(path));
  EXPECT_EQ(names, (std::vector<std::string>{"/r", "/r/kept"}));
}

TEST(CsvImport, ProgressReportsRowsAndReachesTheEnd) {
  std::string text = std::string(kHeader) + "\"/p/\",0,0,2024/01/01 00:00:00,16,0,0\n";
  for (int i = 0; i < 1200; ++i)
    text += "\"/p/f" + std::to_string(i) + "\",1,0,2024/01/01 00:00:00,32,0,0\n";
  TempFile f("progress.csv", text);
  // ProcessMFTRecords is left uncalled until OnProgress is set, so every report is caught.
  auto store = TNTFS_FILES::CreateCsv(f.Path());
  // index is passed back as the first argument of each progress call.
  store->index = 3;
  std::vector<std::vector<int64_t>> calls;
  store->OnProgress = [&](int index, int percent, int64_t files, int64_t dirs) {
    calls.push_back({index, percent, files, dirs});
  };
  store->ProcessMFTRecords();
  ASSERT_EQ(calls.size(), 3u);  // lines 500 and 1000, and the end
  EXPECT_EQ(calls[0][0], 3);
  EXPECT_EQ(calls[0][2], 498);  // the header and the folder row come first
  EXPECT_EQ(calls.back(), (std::vector<int64_t>{3, 100, 1200, 1}));
}

// In these cases the dot is added when every dot in the name is trailing or there is none (README,
// README., ..., x..); a.b., .hidden and tar.gz pass unchanged, and CSVNameFromExported undoes
// both.
TEST(CsvFormat, DotSuffixGivesEveryNameBack) {
  struct Case {
    const char16_t* name;
    const char16_t* exported;
  } cases[] = {
      {u"README", u"README."}, {u"README.", u"README.."}, {u"a.txt", u"a.txt"},
      {u"a.b.", u"a.b."},      {u"...", u"...."},         {u".hidden", u".hidden"},
      {u"tar.gz", u"tar.gz"},  {u"x..", u"x..."},
  };
  for (const Case& c : cases) {
    const std::u16string name = c.name;
    const std::u16string exported = name + (CSVNeedsDotSuffix(name) ? u"." : u"");
    EXPECT_EQ(exported, c.exported);
    EXPECT_EQ(CSVNameFromExported(exported), name);
  }
  // The separator follows the extension, with no regard to case; a bare "csv" is not a CSV file
  // name.
  EXPECT_EQ(CSVSeparatorFor(u"/x/OUT.TSV"), '\t');
  EXPECT_EQ(CSVSeparatorFor(u"/x/out.csv"), ',');
  EXPECT_TRUE(IsCSVFileName(u"a.Csv"));
  EXPECT_FALSE(IsCSVFileName(u"csv"));
}

namespace {

// Turns a row's fault into a marker, so a faulty row compares as one pseudo-field ahead of any
// fields it kept.
std::string FaultName(TCsvRowFault f) {
  switch (f) {
    case TCsvRowFault::None: return "";
    case TCsvRowFault::TextAfterQuote: return "!after";
    case TCsvRowFault::UnclosedQuote: return "!open";
    case TCsvRowFault::TooLong: return "!long";
    case TCsvRowFault::TooManyFields: return "!fields";
  }
  return "?";
}

}  // namespace

TEST(CsvRows, SplitsFieldsAndCountsLines) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> rows;  // "!..." names the fault of a row
    std::vector<int64_t> lines;
  } cases[] = {
      {"a,b\r\nc\n", {{"a", "b"}, {"c"}}, {1, 2}},
      {"\xEF\xBB\xBF\"q\",1", {{"q", "1"}}, {1}},
      {"\"a,\"\"b\"\"\",\"\"\n,\n", {{"a,\"b\"", ""}, {"", ""}}, {1, 2}},
      {"\"x\ny\"\r\n\"z\"", {{"x\ny"}, {"z"}}, {1, 3}},
      {"\"x\"y,1\nnext\n", {{"!after"}, {"next"}}, {1, 2}},
      {"\"open,1\nnext\n", {{"!open"}}, {1}},
      {"\"a\"\r\"b\"\nc", {{"!after"}, {"c"}}, {1, 2}},
      // At most 64 fields: the 65th ends the row, and the next line is read as usual.
      {std::string(63, ',') + "\n" + std::string(64, ',') + "\nx\n",
       {std::vector<std::string>(64, ""), {"!fields"}, {"x"}}, {1, 2, 3}},
      {"\n\n", {{""}, {""}}, {1, 2}},
      {"a\rb\n", {{"a\rb"}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Reads of 1 byte, 3 bytes and 1 MiB; the callback never returns more than chunk bytes and
    // returns 0 at the end of the text.
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      size_t pos = 0;
      TCsvRowReader reader(
          [&](char* buf, size_t n) {
            // Once pos reaches the end, n becomes 0, which tells the reader the input is over.
            n = std::min({n, chunk, c.text.size() - pos});
            std::copy_n(c.text.data() + pos, n, buf);
            pos += n;
            return n;
          },
          ',');
      std::vector<std::vector<std::string>> rows;
      std::vector<int64_t> lines;
      for (TCsvRow row; reader.Next(row);) {
        rows.emplace_back();
        // An unclosed quote runs to the end of the input, as the "\"open" case shows with a single
        // row.
        if (row.Fault != TCsvRowFault::None) rows.back().push_back(FaultName(row.Fault));
        for (auto f : row.Fields) rows.back().emplace_back(f);
        lines.push_back(row.Line);
      }
      EXPECT_EQ(rows, c.rows) << "reads of " << chunk;
      EXPECT_EQ(lines, c.lines) << "reads of " << chunk;
      // Every byte is consumed, even after faulty rows.
      EXPECT_EQ(reader.BytesRead(), c.text.size());
    }
  }
}

// An unclosed quote must not swallow the rest of a big file into one row.
TEST(CsvRows, RunawayRowsStopAtTheLimit) {
  // The open quote runs past kMaxRowBytes; once the row hits the limit, the reader resumes at the
  // next line end instead of searching for the closing quote.
  const std::string text = "\"" + std::string(TCsvRowReader::kMaxRowBytes + 10, 'x') +
                           "\nstill a row\n\"ok\"\n";
  TCsvRowReader reader(text, ',');
  TCsvRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.Fault, TCsvRowFault::TooLong);
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.Fields, std::vector<std::string_view>{"still a row"});
  EXPECT_EQ(row.Line, 2);
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.Fields, std::vector<std::string_view>{"ok"});
  EXPECT_FALSE(reader.Next(row));
}

// A line of nothing but separators must cost no more than a line of text: the fields a
// row may have are capped, and the reader's memory stays within its buffer and limits.
TEST(CsvRows, SeparatorFloodsStayWithinTheLimits) {
  // Four million separators, behind no first field, a capacity label or a quoted path.
  for (const std::string& first : {std::string(), std::string("DRIVECAPACITY"), std::string("\"/a/\"")}) {
    SCOPED_TRACE(first);
    const std::string text = first + std::string(4'000'000, ',') + "\n\"ok\"\n";
    size_t pos = 0;
    TCsvRowReader reader(
        [&](char* buf, size_t n) {
          n = std::min(n, text.size() - pos);
          std::copy_n(text.data() + pos, n, buf);
          pos += n;
          return n;
        },
        ',');
    TCsvRow row;
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.Fault, TCsvRowFault::TooManyFields);
    // The field vectors never grow past kMaxFields, however many separators follow.
    EXPECT_LE(row.Fields.capacity(), TCsvRowReader::kMaxFields);
    EXPECT_LE(row.Quoted.capacity(), TCsvRowReader::kMaxFields);
    // The reader's memory stays near its buffer size instead of growing with the 4 MB line.
    EXPECT_LT(reader.MemoryBytes(), TCsvRowReader::kBufferSize + 4096);
    ASSERT_TRUE(reader.Next(row));
    EXPECT_EQ(row.Line, 2);
    EXPECT_EQ(row.Fields, std::vector<std::string_view>{"ok"});
  }
}
