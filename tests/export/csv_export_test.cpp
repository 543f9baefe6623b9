#include "export/csv_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "export/export_fixture.h"
#include "app/headless_exports.h"
#include "support/ntfs_images.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace export_fixture;

namespace {

// Lines of a file without the byte-order mark, each without its CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    out.push_back(text.substr(pos, end - pos));
    pos = end == std::string::npos ? text.size() : end + 2;
  }
  return out;
}

}  // namespace

// The command line's export of a small tree, one golden file per option that changes the
// file: each column group, TSV, UTC against local time, depth, row limit, files or
// folders only, filters.
TEST(CsvExport, HeadlessGoldenFiles) {
  ZoneGuard zone(kCentralEurope);
  struct TCase {
    const char* golden;
    int sortby;
    std::function<void(TStartupSettings&)> set;
  };
  const TCase cases[] = {
      {"default.csv", 1, [](TStartupSettings&) {}},
      {"utc.csv", 1, [](TStartupSettings& s) { s.ExportUTCTime = true; }},
      {"all_columns.tsv", 1,
       [](TStartupSettings& s) {
         s.ExportMftRecNo = s.ExportAllDates = s.ExportAllSizes = s.ExportSplitFileName = true;
         s.ExportPercentOfParent = true;
       }},
      // Sorted by allocated size, the percentage compares allocated sizes.
      {"percent_allocated.csv", 2,
       [](TStartupSettings& s) {
         s.ExportPercentOfParent = true;
         s.ExportDriveCapacity = false;
       }},
      {"name_order_no_capacity.csv", 0, [](TStartupSettings& s) { s.ExportDriveCapacity = false; }},
      {"depth1.csv", 1, [](TStartupSettings& s) { s.ExportMaxDepth = 1; }},
      {"limit5.csv", 1, [](TStartupSettings& s) { s.ExportLimit = 5; }},
      {"folders_only.csv", 1, [](TStartupSettings& s) { s.ExportFiles = false; }},
      {"files_only.csv", 1, [](TStartupSettings& s) { s.ExportFolders = false; }},
      {"filtered.csv", 1,
       [](TStartupSettings& s) {
         s.Filter = u"*.txt|=folders";
         s.FilterExclude = u"copy*";
         s.FilterFullPath = false;
       }},
  };
  TTempFolder out;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.golden);
    TSample sample(c.sortby);
    TStartupSettings settings;
    const std::string ext = fs::path(c.golden).extension().string();
    settings.Export = out / ("run-%d/export" + ext);
    c.set(settings);
    const auto written = ExportCsvHeadless(settings, sample.m, sample.ds, sample.tree, StartTime(), 1);
    const std::string expected = out / ("run-20240305/export" + ext);
    ASSERT_EQ(written, std::vector<std::string>{expected});
    ExpectGolden(c.golden, ReadAll(expected));
  }
}

TEST(CsvExport, RowsFollowTheFormat) {
  ZoneGuard zone(kCentralEurope);
  TSample sample;
  TStartupSettings settings;
  TTempFolder out;
  settings.Export = out / "x.csv";
  settings.ExportPercentOfParent = true;
  ExportCsvHeadless(settings, sample.m, sample.ds, sample.tree, StartTime(), 2);
  const auto lines = Lines(ReadAll(out / "x.csv"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "文件名称,大小  ,分配       ,修改时间,属性,文件,文件夹,PERCENTOFPARENT,DRIVECAPACITY,"
                      "FREESPACE,USEDSPACE,RESERVEDSPACE");
  // The root row alone carries the capacity; used space is total minus free.
  EXPECT_EQ(lines[1], "\"/data/\",9228,28672,2024/07/01 14:00:00,16,7,2,100.00,1000000000,400000000,600000000,5000");
  auto row = [&](const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return std::string();
  };
  // A further hard-link name: its allocation with a leading 0, its share of its own size.
  EXPECT_EQ(row("\"/data/docs/copy.txt\""), "\"/data/docs/copy.txt\",1000,04096,2024/07/01 14:00:00,32,0,0,46.51");
  // No extension: a "." the import takes off again; winter time is one hour ahead.
  EXPECT_EQ(row("\"/data/docs/README.\""), "\"/data/docs/README.\",150,4096,2023/01/15 09:30:00,33,0,0,6.98");
  EXPECT_EQ(row("\"/data/say \"\"hi\"\", ok.txt\""),
            "\"/data/say \"\"hi\"\", ok.txt\",20,4096,2023/01/15 09:30:00,32,0,0,0.22");
  EXPECT_EQ(row("\"/data/empty/\""), "\"/data/empty/\",0,0,2023/01/15 09:30:00,16,0,0,0.00");
}

// The header names the capacity columns, so a source's root row carries them also when
// its drive's figures are unknown (a dump, a CSV that had none): zeros, as for a drive
// that cannot be asked, and every row below stays without them.
TEST(CsvExport, RootRowHasTheCapacityFieldsAlsoWhenUnknown) {
  ZoneGuard zone("UTC0");
  for (const auto& ds : {std::vector<TDiskSizeInfo>{}, std::vector<TDiskSizeInfo>{TDiskSizeInfo{}}}) {
    SCOPED_TRACE(ds.size());
    TSample sample;
    TStartupSettings settings;
    TTempFolder out;
    settings.Export = out / "x.csv";
    ExportCsvHeadless(settings, sample.m, ds, sample.tree, StartTime(), 1);
    const auto lines = Lines(ReadAll(out / "x.csv"));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 10);
    EXPECT_EQ(lines[1], "\"/data/\",9228,28672,2024/07/01 12:00:00,16,7,2,0,0,0,0");
    EXPECT_EQ(lines[2], "\"/data/archive.tar.gz\",5000,8192,2024/07/01 12:00:00,32,0,0");
  }
}

TEST(CsvExport, RowLimitSpansTheFilesOfOneRun) {
  ZoneGuard zone("UTC0");
  TNTFS_FILES_ARRAY m;
  for (const char16_t* root : {u"/a", u"/b"}) {
    TStoreBuilder b(root);
    for (int i = 0; i < 7; ++i) b.File(b.root, u"f" + std::u16string(1, char16_t(u'0' + i)) + u".txt", 10 + i);
    b.Totals();
    m.push_back(std::move(b.store));
  }
  TResultTree tree;
  tree.LoadTree(m);
  tree.SetSort(TreeSortForSortBy(0));
  TTempFolder out;
  TStartupSettings settings;
  settings.Export = out / "two.csv";
  settings.ExportLimit = 10;
  const auto written = ExportCsvHeadless(settings, m, {}, tree, StartTime(), 1);
  ASSERT_EQ(written, (std::vector<std::string>{out / "two.csv", out / "two_1.csv"}));
  const auto first = Lines(ReadAll(written[0])), second = Lines(ReadAll(written[1]));
  EXPECT_EQ(first.size(), 1u + 8);  // the root and its seven files
  ASSERT_EQ(second.size(), 1u + 2);
  EXPECT_EQ(second[1].substr(0, 5), "\"/b/\"");
  EXPECT_EQ(second[2].substr(0, 11), "\"/b/f0.txt\"");
}

TEST(CsvExport, NumberedNames) {
  EXPECT_EQ(NumberedExportName("out/tree.csv", 0), "out/tree.csv");
  EXPECT_EQ(NumberedExportName("out/tree.csv", 2), "out/tree_2.csv");
  EXPECT_EQ(NumberedExportName("tree.TSV", 1), "tree_1.TSV");
  EXPECT_EQ(NumberedExportName("/x.y/tree", 1), "/x.y/tree_1");
  EXPECT_EQ(DefaultExportFileName("/home/me/Documents", ".tsv", StartTime()),
            "/home/me/Documents/Quorvel_20240305140709.tsv");
}

// Root, folder, name and extension: Windows paths by drive or server, Linux paths by
// the source's root.
TEST(CsvExport, SplitNames) {
  struct TCase {
    const char* path;
    const char* root;
    char16_t delimiter;
    const char16_t* name;
    bool folder;
    const char* expected;
  };
  const TCase cases[] = {
      {"C:\\Users\\me\\a.b.txt", "C:", u'\\', u"a.b.txt", false, "\"C:\",\"Users\\me\",\"a.b\",\"txt\""},
      {"C:\\", "C:", u'\\', u"C:", true, "\"C:\",\"\",\"\",\"\""},
      {"C:\\README", "C:", u'\\', u"README", false, "\"C:\",\"\",\"README\",\"\""},
      {"\\\\server\\share\\x.txt", "\\\\server\\share", u'\\', u"x.txt", false,
       "\"\\\\server\\\",\"share\",\"x\",\"txt\""},
      {"/data/docs/a.tar.gz", "/data", u'/', u"a.tar.gz", false, "\"/data\",\"docs\",\"a.tar\",\"gz\""},
      {"/data/docs", "/data", u'/', u"docs", true, "\"/data\",\"\",\"docs\",\"\""},
      {"/database/x.txt", "/data", u'/', u"x.txt", false, "\"\",\"database\",\"x\",\"txt\""},
      {"/etc/.profile", "/", u'/', u".profile", false, "\"/\",\"etc\",\"\",\"profile\""},
  };
  TCsvExportOptions options;
  options.ExportSplitFileName = true;
  TCsvRowFormat format(options, ',');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::u16string name = c.name;
    TMFT_RECORD r{};
    r.Filename = name.data();
    r.FilenameLen = static_cast<uint8_t>(name.size());
    r.FileRecFlags = c.folder ? FRF_FOLDER : 0;
    TCsvRowSource row;
    row.Record = &r;
    row.Path = c.path;
    row.Root = c.root;
    row.Delimiter = static_cast<char>(c.delimiter);
    std::string line;
    format.AppendRow(line, row);
    ASSERT_GE(line.size(), 2u);
    line.resize(line.size() - 2);
    // The last four fields.
    size_t cut = line.size();
    for (int quotes = 0; quotes < 8 && cut > 0; --cut) quotes += line[cut - 1] == '"';
    EXPECT_EQ(line.substr(cut), c.expected);
  }
}

// The window exports its selection into one file: a folder with its subtree, a file as
// one row, a file group as its files; nodes below another selected node and deleted
// records are left out.
TEST(CsvExport, SelectionGoesIntoOneFile) {
  ZoneGuard zone("UTC0");
  TSample sample;
  TTreeExportView view(sample.tree);
  const TNodeId root = view.Child(kInvisibleRoot, 0);
  TNodeId group = kNoNode, docs = kNoNode;
  for (uint32_t i = 0; i < view.ChildCount(root); ++i) {
    const TNodeId c = view.Child(root, i);
    if (view.Data(c).IsFileNode) group = c;
    else if (NameToBytes(view.Data(c).Record->Filename) == "docs") docs = c;
  }
  ASSERT_NE(group, kNoNode);
  ASSERT_NE(docs, kNoNode);
  const TNodeId readme = sample.tree.FindNodeByPath(kInvisibleRoot, u"/data/docs/README");
  const TNodeId photo = sample.tree.FindNodeByPath(kInvisibleRoot, u"/data/photo.JPG");
  const TNodeId archive = sample.tree.FindNodeByPath(kInvisibleRoot, u"/data/archive.tar.gz");
  view.Data(archive).Record->Deleted = true;
  const auto list = ExportSelectionList(view, {photo, docs, readme, group});
  // photo.JPG is inside the selected group; README is inside docs; the deleted file goes.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], docs);

  TCsvExportOptions options;
  options.ExportDriveCapacity = false;
  TCsvExport exporter(view, options);
  TTempFolder out;
  const auto written = RunCsvExport(exporter, view, list, out / "sel.csv");
  ASSERT_EQ(written.size(), 1u);
  std::vector<std::string> paths;
  const auto lines = Lines(ReadAll(written[0]));
  for (size_t i = 1; i < lines.size(); ++i) paths.push_back(lines[i].substr(0, lines[i].rfind("\",") + 1));
  EXPECT_EQ(paths, (std::vector<std::string>{"\"/data/docs/\"", "\"/data/docs/copy.txt\"", "\"/data/docs/a.b.txt\"",
                                             "\"/data/docs/README.\"", "\"/data/photo.JPG\"",
                                             "\"/data/say \"\"hi\"\", ok.txt\"", "\"/data/.gitignore\""}));
  EXPECT_EQ(exporter.RowsWritten(), 7);
}

// A dump keeps Windows paths: backslashes, the drive as root, split names as on Windows.
TEST(CsvExport, DumpGoldenWithWindowsPaths) {
  ZoneGuard zone(kCentralEurope);
  const std::string dump = ntfs_images::WindowsImage("dfir-unicode.mft");
  ASSERT_FALSE(dump.empty());
  TNTFS_FILES_ARRAY m;
  m.push_back(std::make_unique<TNTFS_FILES>(DumpSource, NameFromBytes(dump)));
  m[0]->ProcessMFTRecords();
  m[0]->CalculateDirSizes(true, false, false, false, false);
  ASSERT_FALSE(m[0]->WasError) << m[0]->ErrorMEssage;
  TResultTree tree;
  tree.LoadTree(m);
  tree.SetSort(TreeSortForSortBy(0));
  TTempFolder out;
  TStartupSettings settings;
  settings.Export = out / "dump.csv";
  settings.ExportSplitFileName = settings.ExportMftRecNo = true;
  ExportCsvHeadless(settings, m, {TDiskSizeInfo{}}, tree, StartTime(), 1);
  ExpectGolden("dump_split_names.csv", ReadAll(out / "dump.csv"));
}

// A failed write is an error, never a file that only looks complete.
TEST(CsvExport, WriteFailuresAreReported) {
  TSample sample;
  TStartupSettings settings;
  settings.Export = "/dev/full";
  EXPECT_THROW(ExportCsvHeadless(settings, sample.m, sample.ds, sample.tree, StartTime(), 1), std::runtime_error);

  TTempFolder out;
  WriteFile(out / "file", "x");
  settings.Export = out / "file/sub/export.csv";  // its folder cannot be made
  try {
    ExportCsvHeadless(settings, sample.m, sample.ds, sample.tree, StartTime(), 1);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("export.csv"), std::string::npos) << e.what();
  }
}
