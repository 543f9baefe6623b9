// Every file the program writes (an export, a picture, a dump, the configuration) goes
// through here, so that no half-written file is ever visible and no name left lying
// around can redirect a write.
//
// The data is made complete beside its target before it gets the target's name: in an
// unnamed file (O_TMPFILE) that only a finished, flushed write links in, or, on file
// systems without those, in a new file under a random name, created exclusively and
// never through a link, then renamed. After an error, a signal or a crash the target is
// either the older file, untouched, or the new one whole. A replaced file keeps its
// permissions (and, where we may, its owner); a new one gets 0666 less the umask.
//
// A name that is a symbolic link is written at the file it points to, and the link
// stays. A pipe, a device or standard output is written in place (platform/output_target.h).
#pragma once

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

class TOutputFile {
 public:
  static constexpr size_t kDefaultBuffer = 64 * 1024;

  // How the file is kept until it is complete. Named is what a file system without
  // unnamed files gets anyway; asking for it directly lets that path be exercised.
  enum class TScratch { Unnamed, Named };
  // The process's standard output, written in place.
  struct TStandardOutput {};

  // Starts the file. Throws std::runtime_error "Could not create <name>: <reason>".
  explicit TOutputFile(std::string fileName, size_t bufferSize = kDefaultBuffer,
                       TScratch scratch = TScratch::Unnamed);
  explicit TOutputFile(TStandardOutput, size_t bufferSize = kDefaultBuffer);
  // Without Commit the new data is dropped and the target stays as it was.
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
  // Writes what is buffered, makes it durable and gives the file its name. A failing
  // flush or close is a failed write (a full disk, a network file system). Throws as
  // Write does; the target is then unchanged.
  void Commit();

  // The descriptor being written, with the buffer written out first: for a copy that
  // writes into the file itself (another process's output).
  int Descriptor();
  // True when the bytes land on a terminal.
  bool IsTerminal() const;
  // True when the bytes land in a file on the file system that holds `path`.
  bool WritesOntoFileSystemOf(const std::string& path) const;

  const std::string& FileName() const { return FName; }

 private:
  void Start(TScratch scratch);
  void CreateNamed();
  void Publish();
  // Gives the unnamed file `name` in the folder; 0, or the reason it could not.
  int LinkUnnamed(const std::string& name);
  void WriteSlow(std::string_view data);
  void Flush();
  void WriteOut(std::string_view data);
  void Abandon() noexcept;
  [[noreturn]] void Fail(const char* what, int err);

  std::string FName;
  int FFd = -1;
  bool FInPlace = false;
  // Replacing: the target's folder and name, what is there now, and the scratch name
  // (with its entry among those a fatal signal removes) while one exists.
  int FFolder = -1;
  std::string FTarget;
  bool FReplaces = false;
  uint32_t FOldMode = 0, FOldOwner = 0, FOldGroup = 0;
  bool FUnnamed = false;
  std::string FScratchName;
  int FScratchEntry = -1;
  std::vector<char> FBuffer;
  size_t FUsed = 0;
};

// A std::ostream onto an output file, for writers that take one. A failed write throws
// the file's own error out of the stream operation.
class TOutputStream : public std::ostream {
 public:
  explicit TOutputStream(TOutputFile& file);

 private:
  class TBuffer : public std::streambuf {
   public:
    explicit TBuffer(TOutputFile& file) : FFile(file) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* data, std::streamsize n) override;

   private:
    TOutputFile& FFile;
  };
  TBuffer FBuf;
};

// The whole of a small file (the configuration) in one go, through TOutputFile.
void WriteWholeFile(const std::string& path, std::string_view data);
