/*
 * Checks the file-type statistics export: the headless path builds per-extension totals from a
 * store, with the run's filters, and writes them to a path that may hold a date placeholder; the
 * line and file writers below it are tested directly. Each line holds the extension, a
 * description, a three-decimal percentage, size, allocation and file count, ended by CR LF.
 */
#include "export/file_types_export.h"

#include <gtest/gtest.h>

#include "export/export_fixture.h"
#include "app/headless_exports.h"
#include "support/temp_folder.h"

using namespace export_fixture;

namespace {

// The statistics with the command line's filters, as a headless run's results hold them.
std::string ExportTypes(const TStartupSettings& settings, const TNTFS_FILES_ARRAY& m) {
  // Building with the filter and then exporting matches a headless run; the returned path is where
  // the file was written.
  TFileTypeStats stats;
  const THeadlessFileTypeFilter filter{settings.Filter, settings.FilterExclude, settings.FilterFullPath};
  stats.BuildFileTypeStats(m, &filter);
  return ExportFileTypesHeadless(settings, stats, StartTime());
}

}  // namespace

// archive.tar.gz counts as .gz, .gitignore as itself, README without extension and
// photo.JPG as .jpg; the order and the share follow `sortbyfiletypes`.
TEST(FileTypesExport, HeadlessGoldenFiles) {
  const std::pair<int, const char*> cases[] = {
      {1, "types_by_size.csv"}, {2, "types_by_allocated.csv"}, {0, "types_by_extension.csv"}};
  TTempFolder out;
  for (const auto& [sortby, golden] : cases) {
    SCOPED_TRACE(golden);
    TSample sample;
    TStartupSettings settings;
    // %D becomes the run's date, 20240305 for StartTime().
    settings.ExportFileTypes = out / "%D/types.csv";
    settings.SortByFileTypes = sortby;
    const std::string written = ExportTypes(settings, sample.m);
    EXPECT_EQ(written, out / "20240305/types.csv");
    ExpectGolden(golden, ReadAll(written));
  }
}

TEST(FileTypesExport, FiltersKeepTheSharesOfTheWholeResult) {
  TSample sample;
  TTempFolder out;
  TStartupSettings settings;
  settings.ExportFileTypes = out / "txt.csv";
  settings.Filter = u"*.txt";
  settings.FilterFullPath = false;  // file types match full paths all the same
  ExportTypes(settings, sample.m);
  const std::string text = ReadAll(out / "txt.csv");
  // The second hard-link name adds to size and count but not to allocation: three files, yet 8192
  // bytes allocated rather than three times 4096.
  const size_t header = text.find("\r\n") + 2;
  // 2020 of the 9228 bytes: a.b.txt, its second name and "say "hi", ok.txt".
  EXPECT_EQ(text.substr(header), "\".txt\",\"\",21.890,2020,8192,3\r\n");
}

TEST(FileTypesExport, LinesQuoteAndDescribe) {
  TFileTypeRow row;
  row.Extension = u".mp4";
  row.TotalSize = 1048576000;
  row.TotalAlloc = 1048580096;
  row.FileCount = 37;
  row.SizePercent = 12.3456f;
  row.AllocPercent = 50;
  // The lookup receives the extension in upper case, so ".mp4" finds the ".MP4" entry.
  const TDescribeExtension describe = [](std::u16string_view ext) {
    return ext == u".MP4" ? std::u16string(u"MP4 \"Video\"") : std::u16string();
  };
  std::string line;
  AppendFileTypeLine(line, row, false, describe);
  EXPECT_EQ(line, "\".mp4\",\"MP4 \"\"Video\"\"\",12.346,1048576000,1048580096,37\r\n");
  line.clear();
  // With the flag set the share comes from AllocPercent, and with no describer the description is
  // empty.
  AppendFileTypeLine(line, row, true);
  EXPECT_EQ(line, "\".mp4\",\"\",50.000,1048576000,1048580096,37\r\n");
  row.Extension.clear();
  line.clear();
  // An empty extension gets a fixed description instead of a lookup.
  AppendFileTypeLine(line, row, false, describe);
  EXPECT_EQ(line, "\"\",\"(无扩展名)        \",12.346,1048576000,1048580096,37\r\n");
}

TEST(FileTypesExport, NoFilesGiveTheHeaderOnly) {
  TTempFolder out;
  WriteFileTypesCsv(out / "empty.csv", {}, false);
  // Even with no rows, the file starts with a UTF-8 byte-order mark and the header.
  EXPECT_EQ(ReadAll(out / "empty.csv"), "\xEF\xBB\xBF扩展名,文件类型,百分比,大小  ,分配       ,文件\r\n");
  EXPECT_THROW(WriteFileTypesCsv("/dev/full", {TFileTypeRow{}}, false), std::runtime_error);
  EXPECT_EQ(DefaultFileTypesExportName(StartTime()), "Quorvel_FT_20240305140709.csv");
}
