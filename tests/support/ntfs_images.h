// NTFS images for tests: the repository's gzipped fixtures unpacked once per test
// process into a temporary folder, and sleuthkit's listing of an image (an independent
// NTFS reader) to compare a store with.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"

namespace ntfs_images {

inline const std::string& TempDir() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "qv-ntfs-XXXXXX").string();
    if (!::mkdtemp(t.data())) std::abort();
    return t;
  }();
  // Removed when the test process ends.
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  return dir;
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command and returns its standard output; status gets the exit status.
inline std::string RunCapture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline bool HaveTool(const std::string& tool) {
  int status = 0;
  RunCapture("command -v " + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Unpacks `folder`/`name`.gz (a folder under tests/fixtures) into the temporary folder;
// empty when the fixture is not there.
inline std::string Fixture(const std::string& folder, const std::string& name) {
  const std::string gz = std::string(QV_SOURCE_DIR) + "/tests/fixtures/" + folder + "/" + name + ".gz";
  const std::string out = TempDir() + "/" + name;
  if (std::filesystem::exists(out)) return out;
  if (!std::filesystem::exists(gz)) return {};
  int status = 0;
  RunCapture("gzip -dc " + ShellQuote(gz) + " > " + ShellQuote(out), &status);
  return status == 0 ? out : std::string{};
}

// A file made by Windows: from the repository's copies, else from the shared test data.
inline std::string WindowsImage(const std::string& name) {
  std::string p = Fixture("windows", name);
  if (!p.empty()) return p;
  p = std::string(QV_TESTDATA_DIR) + "/ntfs-real/" + name;
  return std::filesystem::exists(p) ? p : std::string{};
}

struct TEntry {
  bool Folder = false;
  uint64_t Size = 0;
  bool operator==(const TEntry&) const = default;
};
using TListing = std::map<std::string, TEntry>;  // path below the root, "/" between names

// Every name in use as `fls -r -p -l` lists it. Deleted names, named streams ("a:b")
// and sleuthkit's virtual $OrphanFiles folder are left out. Folder sizes are 0.
inline TListing FlsListing(const std::string& image, uint64_t sectorOffset = 0) {
  std::string cmd = "fls -r -p -l ";
  if (sectorOffset) cmd += "-o " + std::to_string(sectorOffset) + " ";
  std::istringstream in(RunCapture(cmd + ShellQuote(image) + " 2>/dev/null"));
  TListing out;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string head = line.substr(0, tab);
    if (head.find('*') != std::string::npos) continue;  // deleted
    // An extension record that carries a name, listed as if it were a file ("-/r 16:"
    // for the $MFT's name that ntfs-3g moved out of record 0); its file has its own line.
    if (head.rfind("-/", 0) == 0) continue;
    std::vector<std::string> f;
    std::istringstream fields(line.substr(tab + 1));
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() < 6) continue;
    const std::string& name = f[0];
    const std::string last = name.substr(name.rfind('/') + 1);
    if (last.find(':') != std::string::npos || name.rfind("$OrphanFiles", 0) == 0) continue;
    const bool folder = head[0] == 'd';
    out[name] = TEntry{folder, folder ? 0 : std::stoull(f[5])};
  }
  return out;
}

// The store's entries the same way: paths below the root with "/" (a dump's "\" too).
inline TListing StoreListing(const TNTFS_FILES& store) {
  TListing out;
  if (!store.MFTRoot) return out;
  const std::u16string root = store.GetFullPath(store.MFTRoot);
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r || r == store.MFTRoot) continue;
    std::u16string p = store.GetFullPath(r);
    p = p.substr(root.size() + (root.back() == store.PathDelimiter() ? 0 : 1));
    for (char16_t& c : p)
      if (c == store.PathDelimiter()) c = u'/';
    out[NameToBytes(p)] = TEntry{r->IsFolder(), r->IsFolder() ? 0 : r->FileSize};
  }
  return out;
}

// Differences between an fls listing and a store's, one per line (empty when they
// agree). A file whose only data are named streams is listed by fls only as "name:stream";
// the store has it as a file of size 0, which counts as agreeing.
inline std::string CompareListings(const TListing& fls, const TListing& store, const std::string& flsText = {}) {
  std::string diff;
  for (const auto& [path, e] : fls) {
    auto it = store.find(path);
    if (it == store.end())
      diff += "missing: " + path + "\n";
    else if (!(it->second == e))
      diff += "differs: " + path + " size " + std::to_string(it->second.Size) + " (fls " +
              std::to_string(e.Size) + ")" + (it->second.Folder != e.Folder ? " kind" : "") + "\n";
  }
  for (const auto& [path, e] : store) {
    if (fls.count(path)) continue;
    const bool streamsOnly = !e.Folder && e.Size == 0 && flsText.find("\t" + path + ":") != std::string::npos;
    if (!streamsOnly) diff += "extra: " + path + "\n";
  }
  return diff;
}

inline std::string FlsText(const std::string& image, uint64_t sectorOffset = 0) {
  std::string cmd = "fls -r -p ";
  if (sectorOffset) cmd += "-o " + std::to_string(sectorOffset) + " ";
  return RunCapture(cmd + ShellQuote(image) + " 2>/dev/null");
}

}  // namespace ntfs_images
