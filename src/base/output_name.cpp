/*
 * Expands the date and time stamps in output file names, and creates the folder an output file
 * goes into.
 */
#include "base/output_name.h"

#include <filesystem>

std::string ExpandNamePlaceholders(std::string_view pattern, const std::tm& start) {
  char date[16], time[16];
  std::strftime(date, sizeof date, "%Y%m%d", &start);
  std::strftime(time, sizeof time, "%H%M%S", &start);
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    // At the end `next` is NUL, so a trailing "%" is copied as it is; "%%d" gives "%" followed by
    // the date.
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (pattern[i] == '%' && (next == 'd' || next == 'D')) {
      out += date;
      ++i;
    } else if (pattern[i] == '%' && (next == 't' || next == 'T')) {
      out += time;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

void CreateOutputFolder(const std::string& fileName) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  // A bare file name has no parent folder, so there is nothing to create.
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}
