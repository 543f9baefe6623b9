// A translation catalogue as gettext's msgfmt writes it (a .mo file), read by our own
// small reader. A catalogue is outside input like any other file: every count, length
// and offset is checked against the file before it is used, and a file that does not
// hold up is refused as a whole.
//
// Layout (all numbers 32-bit, in the byte order the magic number shows): magic, format
// revision, number of strings N, offset of the original-string table, offset of the
// translation table; each table holds N pairs (length, offset) of NUL-terminated
// strings. An original with a context is "context" 0x04 "text"; plural forms follow
// the first form after a NUL, and only the first is used.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

class EMoCatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMoCatalogue {
 public:
  // Parses the bytes of a .mo file; throws EMoCatalogueError naming what is wrong.
  explicit TMoCatalogue(std::string bytes);
  // Reads and parses a file; throws EMoCatalogueError when it cannot be read or parsed.
  static TMoCatalogue FromFile(const std::string& path);

  // The entries point into the bytes: a catalogue stays where it was made.
  TMoCatalogue(const TMoCatalogue&) = delete;
  TMoCatalogue& operator=(const TMoCatalogue&) = delete;

  // The translation of an original (UTF-8; "context\x04text" for one with a context).
  // Nothing for an original the catalogue does not translate (absent or empty).
  std::optional<std::string_view> Find(std::string_view original) const;
  size_t Size() const { return FEntries.size(); }
  // Every translated original with its translation.
  const std::unordered_map<std::string_view, std::string_view>& Entries() const { return FEntries; }

 private:
  void Parse();

  std::string FBytes;
  // Both sides point into FBytes.
  std::unordered_map<std::string_view, std::string_view> FEntries;
};
