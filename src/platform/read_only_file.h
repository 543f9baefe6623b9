// A file, image or block device opened for reading only, with positioned reads.
// Nothing in Quorvel ever opens a scanned source for writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TReadOnlyFile {
 public:
  TReadOnlyFile() = default;
  // Throws std::runtime_error naming the path and the system's reason.
  explicit TReadOnlyFile(const std::string& path);
  ~TReadOnlyFile();
  TReadOnlyFile(TReadOnlyFile&& other) noexcept;
  TReadOnlyFile& operator=(TReadOnlyFile&& other) noexcept;
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  // Size in bytes; block devices report their capacity.
  uint64_t Size() const;
  // Reads up to `len` bytes at `pos`; returns the count read (short only at the end).
  // Throws on an I/O error.
  size_t ReadAt(uint64_t pos, void* buf, size_t len) const;
  void Close();
  const std::string& Path() const { return FPath; }

 private:
  int FFd = -1;
  std::string FPath;
};

// Reads the whole file. False (out empty) when it cannot be opened or read; errnoOut, when
// given, receives the reason (ENOENT for a missing file).
bool ReadWholeFile(const std::string& path, std::string& out, int* errnoOut = nullptr);
