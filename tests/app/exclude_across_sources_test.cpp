// One exclude filter, one tree, three sources: the tree walked as a folder, the same
// files copied onto an NTFS image (mkntfs/ntfs-3g) and read through its MFT, and a CSV
// export of the unfiltered walk imported again. Whatever the filter keeps, the exports of
// the folder and the image must list the same rows with the same sizes and counts, and
// the CSV the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/needs_root.h"
#include "support/ntfs_images.h"
#include "support/temp_folder.h"

namespace {

using ntfs_images::RunCapture;
using ntfs_images::ShellQuote;

constexpr uint64_t GiB = 1ull << 30;

// Sizes on both sides of 1 KiB and 1 GiB, a folder holding only files above 1 GiB, one
// holding only files below 1 KiB, an empty one, and a folder whose name looks like a file.
void MakeTree(const TTempFolder& t) {
  t.Dir("tree");
  t.Dir("tree/big");
  t.File("tree/big/huge.iso", 2 * GiB, 0);
  t.File("tree/big/small.txt", 100);
  t.Dir("tree/onlybig");
  t.File("tree/onlybig/a.bin", GiB + GiB / 2, 0);
  t.Dir("tree/smalls");
  for (const char* f : {"x.txt", "y.txt", "z.txt"}) t.File(std::string("tree/smalls/") + f, 200);
  t.Dir("tree/mixed");
  t.Dir("tree/mixed/sub");
  t.File("tree/mixed/sub/k.dat", 5000);
  t.File("tree/mixed/t.txt", 10);
  t.Dir("tree/empty");
  t.Dir("tree/x.iso");
  t.File("tree/x.iso/inner.txt", 10);
  t.File("tree/top.dat", 3000);
}

// The tree copied onto a new NTFS image; empty with the reason in `why` when it cannot
// be made here.
std::string MakeImage(const TTempFolder& t, std::string& why) {
  for (const char* tool : {"mkntfs", "ntfs-3g", "cp", "umount"})
    if (!ntfs_images::HaveTool(tool)) {
      why = std::string(tool) + " is not installed";
      return {};
    }
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
    why = "needs root and /dev/fuse to mount an NTFS image";
    return {};
  }
  const std::string image = t / "tree.img", mnt = t / "mnt";
  t.Dir("mnt");
  int status = 0;
  RunCapture("truncate -s 64M " + ShellQuote(image) + " && mkntfs -F -q -Q -s 512 -c 4096 " +
                 ShellQuote(image) + " >/dev/null 2>&1 && ntfs-3g " + ShellQuote(image) + " " +
                 ShellQuote(mnt) + " 2>&1",
             &status);
  if (status != 0) {
    why = "could not make and mount an NTFS image";
    return {};
  }
  RunCapture("cp -a --sparse=always " + ShellQuote(t / "tree") + "/. " + ShellQuote(mnt) + " 2>&1", &status);
  int unmounted = 0;
  RunCapture("sync; umount " + ShellQuote(mnt), &unmounted);
  if (status != 0 || unmounted != 0) {
    why = "could not copy the tree onto the image";
    return {};
  }
  return image;
}

struct TRun {
  int Status = -1;
  std::string Stderr;
};

TRun Quorvel(const TTempFolder& t, const std::vector<std::string>& args) {
  std::string cmd = ShellQuote(QV_QUORVEL);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  cmd += " " + ShellQuote("--configfolder=" + t / "config") + " 2>" + ShellQuote(t / "stderr.txt");
  TRun r;
  RunCapture(cmd, &r.Status);
  std::ifstream in(t / "stderr.txt");
  r.Stderr.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

// The rows of an export below `root` (its path with the trailing delimiter), by path
// below it: "size files folders". The root's own row and the NTFS metadata files ($MFT
// and the like) are left out, since only the image has those.
std::map<std::string, std::string> Rows(const std::string& csvFile, const std::string& root) {
  std::ifstream in(csvFile);
  std::map<std::string, std::string> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '"') continue;
    std::string path;
    size_t i = 1;
    for (; i < line.size(); ++i) {
      if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        path += '"';
        ++i;
      } else if (line[i] == '"') {
        break;
      } else {
        path += line[i];
      }
    }
    std::vector<std::string> f;
    std::istringstream rest(line.substr(std::min(line.size(), i + 2)));
    for (std::string x; std::getline(rest, x, ',');) f.push_back(x);
    if (f.size() < 6 || path.rfind(root, 0) != 0) continue;
    const std::string rel = path.substr(root.size());
    if (rel.empty() || rel[0] == '$') continue;
    if (!f[5].empty() && f[5].back() == '\r') f[5].pop_back();
    rows[rel] = f[0] + " " + f[4] + " " + f[5];
  }
  return rows;
}

std::string Show(const std::map<std::string, std::string>& rows) {
  std::string s;
  for (const auto& [path, v] : rows) s += path + " " + v + "\n";
  return s;
}

std::string FilePaths(const std::map<std::string, std::string>& rows) {
  std::string s;
  for (const auto& kv : rows)
    if (kv.first.back() != '/') s += kv.first + "\n";
  return s;
}

}  // namespace

TEST(ExcludeFilter, GivesTheSameRowsFromAFolderAnImageAndACsvExport) {
  TTempFolder t;
  MakeTree(t);
  std::string why;
  const std::string image = MakeImage(t, why);
  QV_SKIP_UNLESS(!image.empty(), why);
  const TRun full = Quorvel(t, {"--export=" + t / "full.csv", t / "tree"});
  ASSERT_EQ(full.Status, 0) << full.Stderr;

  struct Case {
    const char* exclude;
    std::vector<std::string> gone;  // rows the filter must take away
    std::vector<std::string> kept;  // rows it must leave
  } cases[] = {
      {">1G", {"big/huge.iso", "onlybig/a.bin"}, {"big/small.txt", "onlybig/", "top.dat"}},
      {"<1K", {"big/small.txt", "smalls/", "smalls/x.txt", "mixed/t.txt", "empty/"}, {"mixed/sub/k.dat", "top.dat"}},
      {"=folders", {"big/", "mixed/sub/", "empty/"}, {"big/huge.iso", "mixed/sub/k.dat", "x.iso/inner.txt"}},
      {"!=files", {"big/", "empty/"}, {"big/small.txt", "smalls/z.txt"}},
      {">1G *.iso", {"big/huge.iso"}, {"onlybig/a.bin", "x.iso/", "x.iso/inner.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exclude);
    std::map<std::string, std::string> results[3];
    const std::string sources[3] = {t / "tree", image, t / "full.csv"};
    for (int s = 0; s < 3; ++s) {
      SCOPED_TRACE(sources[s]);
      const std::string out = t / ("out" + std::to_string(s) + ".csv");
      const TRun r = Quorvel(t, {"--filterexclude=" + std::string(c.exclude), "--export=" + out, sources[s]});
      ASSERT_EQ(r.Status, 0) << r.Stderr;
      results[s] = Rows(out, (s == 1 ? image : t / "tree") + "/");
    }
    EXPECT_EQ(Show(results[1]), Show(results[0])) << "image against folder";
    // A store read from a CSV file keeps hidden entries in its folder totals, which the
    // export's own filter then judges, so only the files are compared.
    EXPECT_EQ(FilePaths(results[2]), FilePaths(results[0])) << "CSV against folder";
    for (const std::string& g : c.gone) EXPECT_EQ(results[0].count(g), 0u) << g;
    for (const std::string& k : c.kept) EXPECT_EQ(results[0].count(k), 1u) << k;
  }
}
