/*
 * Builds the one-line note from the count and the kept paths: paths are joined with commas,
 * control characters become '?', and an ellipsis marks folders that were counted but not named.
 */
#include "engine/walk/unreadable_folders.h"

#include "base/name_codec.h"

std::string TUnreadableFolders::Note() const {
  if (Count <= 0) return {};
  std::string note = std::to_string(Count) + (Count == 1 ? " folder" : " folders") + " could not be read: ";
  for (size_t i = 0; i < First.size(); ++i) {
    std::string path = NameToBytes(First[i]);
    // Names may hold line breaks; the note stays one line.
    for (char& c : path)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    note += (i ? ", " : "") + path;
  }
  if (Count > static_cast<int64_t>(First.size())) note += First.empty() ? "\u2026" : ", \u2026";
  return note;
}
