// A regular file opened to read its contents, and nothing else: a symbolic link is never
// followed, and a pipe, socket or device is refused before it could block the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TContentFile {
 public:
  // Opens `path` (the bytes of the name); IsOpen() is false when it is not a regular
  // file that can be read.
  explicit TContentFile(const std::string& path);
  ~TContentFile();
  TContentFile(const TContentFile&) = delete;
  TContentFile& operator=(const TContentFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  uint64_t Size() const { return FSize; }
  // The file's identity: hard links share it.
  uint64_t Device() const { return FDevice; }
  uint64_t Inode() const { return FInode; }
  // Reads up to `len` bytes at `pos`; the count read, or -1 on an error.
  int64_t ReadAt(uint64_t pos, void* buf, size_t len) const;

 private:
  int FFd = -1;
  uint64_t FSize = 0;
  uint64_t FDevice = 0;
  uint64_t FInode = 0;
};
