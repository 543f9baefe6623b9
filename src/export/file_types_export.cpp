/*
 * Writes the file-types table as CSV bytes. AppendFileTypeLine builds each quoted, comma-separated
 * line into one reused string. WriteFileTypesCsv writes the byte-order mark and the translated
 * header, then one line per row in the given order, and calls Commit after the last row.
 */
#include "export/file_types_export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/ascii_case.h"
#include "base/translate.h"
#include "base/name_codec.h"
#include "export/csv_row_format.h"
#include "platform/output_file.h"

namespace {

void AppendNumber(std::string& line, uint64_t v) {
  char buf[24];
  line.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

void AppendFileTypeLine(std::string& line, const TFileTypeRow& row, bool allocatedShare,
                        const TDescribeExtension& describe) {
  std::u16string description = row.Description;
  // The description falls back to the describe callback, and then to a translated placeholder, but
  // only when the extension is empty. An unknown extension keeps an empty description.
  if (description.empty() && describe && !row.Extension.empty()) description = describe(AsciiUppered(row.Extension));
  if (description.empty() && row.Extension.empty()) description = Translate(u"(无扩展名)        ");
  AppendQuoted(line, NameToBytes(row.Extension));
  line += ',';
  AppendQuoted(line, NameToBytes(description));
  line += ',';
  char buf[64];
  const double share = allocatedShare ? row.AllocPercent : row.SizePercent;
  const auto r = std::to_chars(buf, buf + sizeof buf, share, std::chars_format::fixed, 3);
  // For example, 12.3456 becomes "12.346". If to_chars fails, the field is left empty.
  line.append(buf, r.ec == std::errc() ? r.ptr : buf);
  line += ',';
  AppendNumber(line, row.TotalSize);
  line += ',';
  AppendNumber(line, row.TotalAlloc);
  line += ',';
  // A negative count is written as 0.
  AppendNumber(line, static_cast<uint64_t>(std::max<int64_t>(row.FileCount, 0)));
  line += "\r\n";
}

void WriteFileTypesCsv(const std::string& fileName, const std::vector<TFileTypeRow>& rows,
                       bool allocatedShare, const TDescribeExtension& describe) {
  TOutputFile file(fileName);
  std::string line = "\xEF\xBB\xBF";
  const std::u16string_view labels[] = {u"扩展名", u"文件类型", u"百分比", u"大小  ", u"分配       ", u"文件"};
  for (size_t i = 0; i < std::size(labels); ++i) {
    if (i) line += ',';
    line += NameToBytes(Translate(labels[i]));
  }
  line += "\r\n";
  file.Write(line);
  for (const TFileTypeRow& row : rows) {
    line.clear();
    AppendFileTypeLine(line, row, allocatedShare, describe);
    file.Write(line);
  }
  file.Commit();
}

std::string DefaultFileTypesExportName(const std::tm& now) {
  char name[64];
  // tm counts years from 1900 and months from 0, hence the offsets.
  std::snprintf(name, sizeof name, "Quorvel_FT_%04d%02d%02d%02d%02d%02d.csv", now.tm_year + 1900,
                now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return name;
}
