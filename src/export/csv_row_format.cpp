/*
 * Builds export lines in a caller's string: AppendHeader writes the column names and AppendRow the
 * matching fields. Both emit the fixed columns first, then the optional groups in the same order
 * under the same options, so header and rows line up. Text goes through AppendQuoted, numbers
 * through to_chars, and dates through the zone conversion unless UTC is asked for. Each line ends
 * with CR LF.
 */
#include "export/csv_row_format.h"

#include <algorithm>
#include <charconv>

#include "base/translate.h"
#include "engine/csv/csv_format.h"
#include "base/name_codec.h"
#include "export/date_text.h"

namespace {

// 24 bytes hold the 20 digits of the largest uint64_t. to_chars writes no terminator, so its end
// pointer bounds the append.
void AppendNumber(std::string& line, uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  line.append(buf, r.ptr);
}

// Fixed notation with "." as decimal point: to_chars never looks at the locale.
void AppendFixed(std::string& line, double v, int decimals) {
  // Decimals are clamped to 0..20, and 400 bytes hold any finite double in fixed notation, which
  // has up to 309 integral digits. If conversion still fails, a single 0 is written.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::clamp(decimals, 0, 20));
  if (r.ec == std::errc()) line.append(buf, r.ptr);
  else line += '0';
}

char AsciiSeparator(char16_t c, char fallback) {
  return c > 0 && c < 0x80 ? static_cast<char>(c) : fallback;
}

std::string Label(std::u16string_view builtIn) { return NameToBytes(Translate(builtIn)); }

}  // namespace

// Each quote inside the text is doubled: a"b is written as "a""b".
void AppendQuoted(std::string& line, std::string_view text) {
  line += '"';
  for (;;) {
    const size_t q = text.find('"');
    if (q == std::string_view::npos) break;
    line.append(text.data(), q + 1);
    line += '"';
    text.remove_prefix(q + 1);
  }
  line.append(text);
  line += '"';
}

TCsvRowFormat::TCsvRowFormat(const TCsvExportOptions& options, char separator, const TFormatSettings& fs)
    : FOptions(options),
      FSeparator(separator),
      FDateSeparator(AsciiSeparator(fs.DateSeparator, '/')),
      FTimeSeparator(AsciiSeparator(fs.TimeSeparator, ':')) {}

// These seven labels head the seven fixed columns that AppendRow always writes, before any
// optional group.
void TCsvRowFormat::AppendHeader(std::string& line) const {
  const char s = FSeparator;
  const std::u16string_view fixed[] = {u"文件名称", u"大小  ", u"分配       ", u"修改时间",
                                       u"属性",     u"文件",   u"文件夹"};
  for (size_t i = 0; i < std::size(fixed); ++i) {
    if (i) line += s;
    line += Label(fixed[i]);
  }
  auto group = [&](bool on, std::initializer_list<const char*> labels) {
    if (!on) return;
    for (const char* l : labels) (line += s) += l;
  };
  group(FOptions.ExportMftRecNo, {"MFTRECNO", "MFTPARENTRECNO"});
  group(FOptions.ExportAllDates, {"LASTACCESSDATE", "CREATEDDATE"});
  group(FOptions.ExportAllSizes, {"FOLDERSIZE", "FOLDERALLOCATED"});
  group(FOptions.ExportSplitFileName, {"ROOT", "FOLDERNAME", "FILENAME", "FILEEXT"});
  group(FOptions.ExportPercentOfParent, {"PERCENTOFPARENT"});
  group(FOptions.ExportDriveCapacity, {"DRIVECAPACITY", "FREESPACE", "USEDSPACE", "RESERVEDSPACE"});
  line += "\r\n";
}

void TCsvRowFormat::AppendDate(std::string& line, TDateTime utc) {
  // With ExportUTCTime set, the stored UTC value is written unchanged; otherwise FZone converts
  // it.
  TDateTime value = utc;
  // A time that has no local equivalent (before 1601) is written as the zero date.
  if (!FOptions.ExportUTCTime && !FZone.UtcToLocal(utc, value)) value = 0;
  AppendExportDateTime(line, value, FDateSeparator, FTimeSeparator);
}

// Root, folder, name and extension of the path. Windows paths keep their drive ("C:")
// or server ("\\server\") as the root; a Linux path's root is its source's root (the
// mount point or folder that was scanned), as the drive is the root on Windows.
void TCsvRowFormat::AppendSplitName(std::string& line, const TCsvRowSource& row, bool hasSuffix) const {
  const std::string_view p = row.Path;
  const char d = row.Delimiter;
  std::string_view root, rest;
  if (d == '\\') {
    // Without a drive letter the path is read as a server path whose root runs through the first
    // backslash after position 2: "\\srv\share\a.txt" gives root "\\srv\" and rest "share\a.txt".
    if (p.size() < 2 || p[1] != ':') {
      const size_t cut = p.size() > 2 ? p.find('\\', 2) : std::string_view::npos;
      if (cut != std::string_view::npos) root = p.substr(0, cut + 1), rest = p.substr(cut + 1);
      else rest = p;
    } else {
      root = p.substr(0, 2);
      // The character after the drive is taken as the delimiter and skipped: "C:\a\b.txt" gives
      // root "C:" and rest "a\b.txt".
      rest = p.size() > 3 ? p.substr(3) : std::string_view{};
    }
  } else if (!row.Root.empty() && p.substr(0, row.Root.size()) == row.Root &&
             (p.size() == row.Root.size() || row.Root.back() == d || p[row.Root.size()] == d)) {
    root = row.Root;
    rest = p.substr(root.size());
    if (!rest.empty() && rest.front() == d) rest.remove_prefix(1);
  } else {
    rest = p;
    if (!rest.empty() && rest.front() == d) rest.remove_prefix(1);
  }
  std::string_view folder, name = rest, ext;
  if (const size_t cut = rest.rfind(d); cut != std::string_view::npos) {
    folder = rest.substr(0, cut);
    name = rest.substr(cut + 1);
  }
  // With a suffix the name keeps its dots. Otherwise the text after the last dot is the extension:
  // "b.tar.gz" gives "b.tar" and "gz".
  if (!hasSuffix) {
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
      ext = name.substr(dot + 1);
      name = name.substr(0, dot);
    }
  }
  for (std::string_view field : {root, folder, name, ext}) {
    line += FSeparator;
    AppendQuoted(line, field);
  }
}

void TCsvRowFormat::AppendRow(std::string& line, const TCsvRowSource& row) {
  const TMFT_RECORD& r = *row.Record;
  const char s = FSeparator;
  const bool folder = r.IsFolder();

  // Folders get a trailing delimiter unless the path already ends with one. Files whose names
  // CSVNeedsDotSuffix flags get a trailing '.'.
  char suffix = 0;
  if (folder) {
    if (row.Path.empty() || row.Path.back() != row.Delimiter) suffix = row.Delimiter;
  } else if (CSVNeedsDotSuffix({r.Filename ? r.Filename : u"", NameLength(r)})) {
    suffix = '.';
  }
  AppendQuoted(line, row.Path);
  line.pop_back();  // the closing quote goes after the suffix
  if (suffix) line += suffix;
  line += '"';

  auto number = [&](uint64_t v) {
    line += s;
    AppendNumber(line, v);
  };
  auto date = [&](TDateTime utc) {
    line += s;
    AppendDate(line, utc);
  };
  number(r.SubFoldersTotSize());
  line += s;
  if (r.DoNotCountFlag) line += '0';  // a further name of a hard-linked file
  AppendNumber(line, r.SubFoldersTotSizeAlloc());
  date(r.ModifiedDate);
  number(r.DOSAttrib);
  number(static_cast<uint32_t>(std::max(r.SubFoldersNumFiles(), 0)));
  number(static_cast<uint32_t>(std::max(r.SubFoldersNumDirs(), 0)));

  if (FOptions.ExportMftRecNo) {
    number(r.RecNo);
    number(r.ParentMFTRec ? r.ParentMFTRec->RecNo : 0);
  }
  if (FOptions.ExportAllDates) {
    date(r.LastAccessDate);
    date(r.CreatedDate);
  }
  if (FOptions.ExportAllSizes) {
    number(r.ThisFolderTotSize());
    number(r.ThisFolderTotSizeAlloc());
  }
  if (FOptions.ExportSplitFileName) AppendSplitName(line, row, suffix != 0);
  if (FOptions.ExportPercentOfParent) {
    // A row without a parent record shows 100, and a parent of size 0 gives 0. Own 25 of parent
    // 200 with two decimals gives 12.50.
    double percent = 100;
    if (const TMFT_RECORD* p = row.ParentRecord) {
      const bool alloc = FOptions.PercentOfAllocated;
      // A further hard-link name counts with its own figures, which its totals leave out.
      const uint64_t own = r.DoNotCountFlag ? (alloc ? r.AllocSize : r.FileSize)
                                            : (alloc ? r.SubFoldersTotSizeAlloc() : r.SubFoldersTotSize());
      const uint64_t base = alloc ? p->SubFoldersTotSizeAlloc() : p->SubFoldersTotSize();
      percent = base ? static_cast<double>(own) / static_cast<double>(base) * 100.0 : 0.0;
    }
    line += s;
    AppendFixed(line, percent, FOptions.TreeDecimals);
  }
  if (FOptions.ExportDriveCapacity && row.SourceRoot) {
    // Without capacity info all four figures are 0, and used space is 0 when free exceeds total.
    const TDiskSizeInfo c = row.Capacity ? *row.Capacity : TDiskSizeInfo{};
    number(c.totalspace);
    number(c.freespace);
    number(c.totalspace >= c.freespace ? c.totalspace - c.freespace : 0);
    number(c.reservedspace);
  }
  line += "\r\n";
}
