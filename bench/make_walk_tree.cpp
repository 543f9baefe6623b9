// make_walk_tree: creates the deterministic folder tree the walk benchmark scans.
//
//   make_walk_tree TARGET [FILES]
//
// About FILES files (default 1,000,000) in folders 5 to 40 wide and up to 12 deep, with
// heavy-tailed sizes written sparse (one in eight files also holds a block of data, so
// allocation is not all zero), about 0.5 % extra hard-link names, some symbolic links
// (to folders, to files, dangling), and names in other scripts and in bytes that are not
// UTF-8 at all. The same arguments always give the same tree. TARGET must not exist.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TRandom {
  uint64_t s;
  uint64_t Next() {  // splitmix64
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  double Normal() {
    double u = Unit(), v = Unit();
    if (u < 1e-300) u = 1e-300;
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

struct TFolder {
  std::string path;  // relative to the target
  int depth;
};

[[noreturn]] void Die(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

const char* const kExtensions[] = {".txt", ".jpg", ".png", ".mp4", ".log", ".dat",
                                   ".cpp", ".h",   ".pdf", ".zip", ".mkv", ""};

std::string FileName(TRandom& rng, long i) {
  const double kind = rng.Unit();
  const std::string ext = kExtensions[rng.Next() % (sizeof kExtensions / sizeof *kExtensions)];
  char num[32];
  std::snprintf(num, sizeof num, "%07ld", i);
  if (kind < 0.010) return std::string("\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb-") + num + ext;  // Cyrillic
  if (kind < 0.020) return std::string("\xe5\x86\x99\xe7\x9c\x9f-") + num + ext;          // CJK
  if (kind < 0.025) return std::string("caf\xc3\xa9 ") + num + ext;                         // accent, blank
  if (kind < 0.027) return std::string("raw\xff\xfe-") + num + ext;                         // not UTF-8
  if (kind < 0.029) return std::string("latin1-caf\xe9-") + num + ext;                      // not UTF-8
  if (kind < 0.080) return std::string(".hidden-") + num + ext;
  return std::string("file-") + num + ext;
}

uint64_t FileSize(TRandom& rng) {
  // Log-normal: median about 3 KB, a long tail up to a few GB; some empty files.
  if (rng.Unit() < 0.03) return 0;
  double v = std::exp(8.0 + 2.6 * rng.Normal());
  return static_cast<uint64_t>(std::min(v, 8.0e9));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_walk_tree TARGET [FILES]\n");
    return 2;
  }
  const std::string target = argv[1];
  const long files = argc > 2 ? std::atol(argv[2]) : 1000000;
  if (mkdir(target.c_str(), 0755) != 0) Die("mkdir " + target);
  TRandom rng{20240611};

  // Folders first, breadth first: the first two levels always branch, deeper folders
  // branch now and then, 5 to 40 wide, until there are about 8 % as many folders as files.
  const long maxFolders = std::max(10L, files * 8 / 100);
  std::vector<TFolder> folders{{"", 0}};
  for (size_t next = 0; next < folders.size() && static_cast<long>(folders.size()) < maxFolders; ++next) {
    const TFolder parent = folders[next];
    if (parent.depth >= 12) continue;
    const bool branches = parent.depth < 2 || rng.Unit() < 0.08;
    if (!branches) continue;
    const int width = rng.Between(5, 40);
    for (int k = 0; k < width && static_cast<long>(folders.size()) < maxFolders; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "dir-%ld", static_cast<long>(folders.size()));
      std::string n = name;
      if (rng.Unit() < 0.02) n = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0-" + n;  // Cyrillic
      if (rng.Unit() < 0.003) n = "bad\xc0\xaf-" + n;                               // overlong
      TFolder f{parent.path.empty() ? n : parent.path + "/" + n, parent.depth + 1};
      if (mkdir((target + "/" + f.path).c_str(), 0755) != 0) Die("mkdir " + f.path);
      folders.push_back(f);
    }
  }

  std::vector<std::string> made;  // for hard links
  made.reserve(static_cast<size_t>(files));
  std::string block(4096, 'x');
  long links = 0, symlinks = 0, written = 0;
  for (long i = 0; i < files; ++i) {
    const TFolder& f = folders[rng.Next() % folders.size()];
    const std::string dir = target + "/" + f.path + (f.path.empty() ? "" : "/");
    const std::string name = FileName(rng, i);
    const double kind = rng.Unit();
    if (kind < 0.005 && !made.empty()) {
      const std::string& to = made[rng.Next() % made.size()];
      if (link(to.c_str(), (dir + "link-" + name).c_str()) != 0) Die("link");
      ++links;
      continue;
    }
    if (kind < 0.007) {
      // Relative links: to a folder up the tree, to a file, or to nothing.
      const int what = rng.Between(0, 2);
      const std::string to = what == 0 ? ".." : what == 1 ? "../" + name : "missing-" + name;
      if (symlink(to.c_str(), (dir + "sym-" + name).c_str()) != 0) Die("symlink");
      ++symlinks;
      continue;
    }
    const std::string path = dir + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) Die("create " + path);
    const uint64_t size = FileSize(rng);
    if (size > 0 && rng.Unit() < 0.125) {
      if (write(fd, block.data(), std::min<uint64_t>(size, block.size())) < 0) Die("write");
      ++written;
    }
    if (size > 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) Die("truncate");
    close(fd);
    made.push_back(path);
  }
  std::printf("folders=%zu files=%ld hardlinks=%ld symlinks=%ld with_data=%ld\n", folders.size() - 1,
              files, links, symlinks, written);
  return 0;
}
