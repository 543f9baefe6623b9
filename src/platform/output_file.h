// A file written from start to end by an export, with every write and the close checked.
//
// A regular file (or a name that does not exist yet) is written under "<name>.part" in
// the same folder and renamed over the name only once all of it is written and closed:
// a failed export never leaves a half-written file under the name, and an older file of
// that name survives it. Anything else (a pipe, /dev/stdout) is written directly.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TOutputFile {
 public:
  static constexpr size_t kDefaultBuffer = 64 * 1024;

  // Creates the file (replacing an existing one once committed). Throws
  // std::runtime_error "Could not create <name>: <reason>".
  explicit TOutputFile(std::string fileName, size_t bufferSize = kDefaultBuffer);
  // Without Commit the file is abandoned: the partial file is removed.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Appends `data`; throws "Could not write <name>: <reason>" when the system refuses it.
  void Write(std::string_view data) {
    if (data.size() <= FBuffer.size() - FUsed) {
      std::memcpy(FBuffer.data() + FUsed, data.data(), data.size());
      FUsed += data.size();
    } else {
      WriteSlow(data);
    }
  }
  // Writes what is buffered, closes the file (a failing close is a failed write, e.g. on
  // a network file system) and gives it its name. Throws as Write does.
  void Commit();

  const std::string& FileName() const { return FName; }

 private:
  void WriteSlow(std::string_view data);
  void Flush();
  void WriteOut(std::string_view data);
  [[noreturn]] void Fail(const char* what, int err);

  std::string FName;
  std::string FWritingName;  // FName, or the ".part" file beside it
  int FFd = -1;
  std::vector<char> FBuffer;
  size_t FUsed = 0;
};
