// Where an output file is put: the name the user gave, followed through symbolic links
// to the file it finally names, held as an open folder and a name in it so that nothing
// swapped in along the way afterwards changes where the data goes.
//
// A regular file (or a name not there yet) is replaced; a pipe, a device, or one of this
// process's own descriptors (/dev/stdout, /proc/self/fd/N) is written in place. A link
// owned by someone else in a shared, sticky folder (/tmp) is not followed: such a name
// can be left there by anyone to redirect another user's, or root's, write.
#pragma once

#include <cstdint>
#include <string>

struct TOutputTarget {
  TOutputTarget() = default;
  ~TOutputTarget();
  TOutputTarget(TOutputTarget&& other) noexcept;
  TOutputTarget& operator=(TOutputTarget&&) = delete;
  TOutputTarget(const TOutputTarget&) = delete;

  int InPlace = -1;  // written in place: a descriptor open for writing

  // Replaced: the folder (an O_PATH descriptor) and the file's name in it.
  int Folder = -1;
  std::string Name;
  bool Exists = false;  // a regular file has that name now, with these:
  uint32_t Mode = 0, Owner = 0, Group = 0;
};

// Throws std::runtime_error "Could not create <given>: <reason>".
TOutputTarget ResolveOutputTarget(const std::string& given);
