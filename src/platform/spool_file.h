// An unlinked temporary file: data that arrives as a stream (the privileged helper's MFT
// dump) is kept here so that it can be read back with positioned reads, and it vanishes
// by itself when the last descriptor on it is closed, also after a crash.
#pragma once

#include <string>

class TSpoolFile {
 public:
  // Creates the file in $TMPDIR, else /var/tmp, else /tmp: the first that is not on
  // the file system holding `avoidPath` (empty: any), so that nothing is ever written to
  // a volume being read. Throws std::runtime_error when none can be used.
  explicit TSpoolFile(const std::string& avoidPath = {});
  ~TSpoolFile();
  TSpoolFile(const TSpoolFile&) = delete;
  TSpoolFile& operator=(const TSpoolFile&) = delete;

  int Fd() const { return FFd; }
  // A path that opens this file again (through /proc), while it is open here.
  std::string ReopenPath() const;
  // The folder it was made in.
  const std::string& Folder() const { return FFolder; }

 private:
  int FFd = -1;
  std::string FFolder;
};
