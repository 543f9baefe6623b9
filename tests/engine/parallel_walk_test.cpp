// The folder walk against real trees made on disk, checked against an independent walk
// of the same tree (nftw with lstat semantics).
#include <ftw.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "engine/walk/parallel_walk.h"
#include "support/temp_folder.h"
#include "support/test_requirements.h"

namespace {

struct TSeen {
  bool folder = false;
  uint64_t size = 0;
  uint64_t alloc = 0;
  bool operator==(const TSeen&) const = default;
};

struct TTotals {
  std::map<std::string, TSeen> entries;  // by path below the root
  uint64_t size = 0;   // st_size of every non-folder entry, every name counted
  uint64_t alloc = 0;  // st_blocks x 512 of non-folder entries, once per inode
  int files = 0, folders = 0;
};

// Independent of the walk under test: nftw, physical (links not followed).
TTotals* gIndependent;
std::string gIndependentRoot;
std::set<std::pair<dev_t, ino_t>> gInodes;

int Visit(const char* path, const struct stat* st, int, struct FTW*) {
  std::string p = path;
  if (p == gIndependentRoot) return 0;
  TSeen s;
  s.folder = S_ISDIR(st->st_mode);
  if (!s.folder) {
    s.size = static_cast<uint64_t>(st->st_size);
    s.alloc = static_cast<uint64_t>(st->st_blocks) * 512;
    gIndependent->size += s.size;
    if (gInodes.emplace(st->st_dev, st->st_ino).second) gIndependent->alloc += s.alloc;
    ++gIndependent->files;
  } else {
    ++gIndependent->folders;
  }
  gIndependent->entries[p.substr(gIndependentRoot.size() + 1)] = s;
  return 0;
}

TTotals IndependentWalk(const std::string& root) {
  TTotals t;
  gIndependent = &t;
  gIndependentRoot = root;
  gInodes.clear();
  EXPECT_EQ(nftw(root.c_str(), Visit, 64, FTW_PHYS), 0);
  return t;
}

struct TScanOptions {
  int processors = 0;
  bool findFirst = false;
  const TWalkExclusion* exclusion = nullptr;
  TNFTS_OnProgress progress;
};

std::unique_ptr<TNTFS_FILES> Scan(const std::string& path, const TScanOptions& o = {}) {
  auto store = TNTFS_FILES::CreateSlow(NameFromBytes(path));
  store->SlowScanProcessors = o.processors;
  store->ForceFindFirstScan = o.findFirst;
  store->OnProgress = o.progress;
  if (o.exclusion)
    store->DoSlowMode(o.exclusion);
  else
    store->ProcessMFTRecords();
  store->CalculateDirSizes(true, false, false, false, false);
  return store;
}

// What the store holds, by path below the root, checking its bookkeeping on the way.
TTotals Stored(const TNTFS_FILES& store) {
  TTotals t;
  EXPECT_TRUE(store.SlowScanThreads.empty());
  const TMFT_RECORD* root = store.MFTRoot;
  EXPECT_TRUE(root && root->RecNo == ROOT_RECNO && root->IsFolder());
  if (!root) return t;
  const std::string rootPath = NameToBytes(store.GetFullPath(root));
  std::set<uint64_t> numbers;
  for (const TMFT_RECORD* r : store.FFileList) {
    EXPECT_TRUE(numbers.insert(r->RecNo).second) << "record number twice: " << r->RecNo;
    EXPECT_EQ(store.FileEntry(r->RecNo), r);
    if (r == root) continue;
    EXPECT_GE(r->RecNo, FIRST_FREE_RECNO);
    EXPECT_TRUE(r->ParentMFTRec);
    if (r->IsFolder()) {
      EXPECT_EQ(store.DirEntry(r->RecNo), r);
    }
    const std::string path = NameToBytes(store.GetFullPath(r));
    EXPECT_EQ(path.compare(0, rootPath.size() + 1, rootPath + "/"), 0) << path;
    TSeen s{r->IsFolder(), r->IsFolder() ? 0 : r->FileSize, r->IsFolder() ? 0 : r->AllocSize};
    EXPECT_TRUE(t.entries.emplace(path.substr(rootPath.size() + 1), s).second) << "twice: " << path;
  }
  t.size = root->SubFoldersTotSize();
  t.alloc = root->SubFoldersTotSizeAlloc();
  t.files = root->SubFoldersNumFiles();
  t.folders = root->SubFoldersNumDirs();
  return t;
}

void ExpectSameAsIndependentWalk(const TNTFS_FILES& store, const std::string& root) {
  const TTotals expected = IndependentWalk(root);
  const TTotals got = Stored(store);
  EXPECT_EQ(got.entries, expected.entries);
  EXPECT_EQ(got.size, expected.size);
  EXPECT_EQ(got.alloc, expected.alloc);
  EXPECT_EQ(got.files, expected.files);
  EXPECT_EQ(got.folders, expected.folders);
}

const TMFT_RECORD* Find(const TNTFS_FILES& store, const std::string& rel) {
  const std::string want = NameToBytes(store.GetFullPath(store.MFTRoot)) + "/" + rel;
  for (const TMFT_RECORD* r : store.FFileList)
    if (NameToBytes(store.GetFullPath(r)) == want) return r;
  return nullptr;
}

constexpr int64_t k20200102_030405 = 1577934245;  // 2020-01-02 03:04:05 UTC

// Files of every kind the walk has to tell apart.
void MakeMixedTree(const TTempFolder& t) {
  t.Dir("docs");
  t.File("docs/a.txt", 100);  // far below one cluster
  t.Times("docs/a.txt", k20200102_030405);
  t.File("docs/b.bin", 10000);
  t.File("docs/.hidden", 5);
  t.File("docs/ro.txt", 7, -1, 0444);
  t.Dir("docs/sub");
  t.Dir("docs/sub/deeper");
  t.File("docs/sub/deeper/x", 1);
  t.Dir(".hdir", 0555);
  t.Dir("empty");
  t.File("sparse.img", 50 << 20, 4096);  // 50 MiB with one block of data
  t.File("zero.dat", 0);
  t.Dir("links");
  t.File("links/one", 3000);
  t.HardLink("links/one", "links/two");
  t.HardLink("links/one", "docs/three");
  t.SymLink("links", "tolinks");  // a link to a folder: recorded, never entered
  t.SymLink("docs/a.txt", "tofile");
  t.SymLink("nowhere", "dangling");
  t.Dir("caf\xc3\xa9");
  t.File("caf\xc3\xa9/\xff\xfe-raw", 11);  // not UTF-8 at all
  t.File("caf\xc3\xa9/mixed\xe9.txt", 12);
  t.File("caf\xc3\xa9/\xe5\x90\x8d\xe5\x89\x8d.txt", 13);
  // More entries than one 64 KiB listing batch holds, and folders to share out.
  t.Dir("many");
  for (int i = 0; i < 3000; ++i) t.File("many/file-with-a-longish-name-" + std::to_string(i), i % 7);
  t.Dir("wide");
  for (int i = 0; i < 40; ++i) {
    const std::string d = "wide/d" + std::to_string(i);
    t.Dir(d);
    for (int j = 0; j < 5; ++j) t.File(d + "/f" + std::to_string(j), static_cast<uint64_t>(i * j));
  }
}

}  // namespace

TEST(SlowScan, EveryEntryAndTotalAgreeWithAnIndependentWalk) {
  TTempFolder t;
  MakeMixedTree(t);
  struct Case {
    const char* name;
    int processors;
    bool findFirst;
  } cases[] = {
      {"all processors", 0, false},
      {"one processor", 1, false},
      {"four workers", 5, false},
      {"find-first", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScanOptions o;
    o.processors = c.processors;
    o.findFirst = c.findFirst;
    std::vector<int> percents;
    int64_t lastFiles = 0, lastFolders = 0;
    o.progress = [&](int, int percent, int64_t files, int64_t folders) {
      percents.push_back(percent);
      lastFiles = files;
      lastFolders = folders;
    };
    auto store = Scan(t.Path(), o);
    EXPECT_FALSE(store->WasError) << store->ErrorMEssage;
    ExpectSameAsIndependentWalk(*store, t.Path());

    // Progress climbs to 100 and ends with the counts of what was stored.
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(lastFiles, store->MFTRoot->SubFoldersNumFiles());
    EXPECT_EQ(lastFolders, store->MFTRoot->SubFoldersNumDirs());

    // Hard links: the allocation of the three names is carried by exactly one.
    int counted = 0;
    for (const char* n : {"links/one", "links/two", "docs/three"}) {
      const TMFT_RECORD* r = Find(*store, n);
      ASSERT_TRUE(r) << n;
      counted += !r->DoNotCountFlag;
      EXPECT_EQ(r->FileSize, 3000u);
    }
    EXPECT_EQ(counted, 1);
  }
}

TEST(SlowScan, RecordsCarryAttributesDatesSizesAndExactNames) {
  TTempFolder t;
  MakeMixedTree(t);
  auto store = Scan(t.Path());

  struct Case {
    const char* rel;
    uint32_t attrib;
    bool folder;
  } cases[] = {
      {"docs", FILE_ATTRIBUTE_DIRECTORY, true},
      {"docs/a.txt", 0, false},
      {"docs/.hidden", FILE_ATTRIBUTE_HIDDEN, false},
      {"docs/ro.txt", FILE_ATTRIBUTE_READONLY, false},
      {".hdir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, true},
      {"tolinks", FILE_ATTRIBUTE_REPARSE_POINT, false},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT, false},
      {"empty", FILE_ATTRIBUTE_DIRECTORY, true},
  };
  for (const Case& c : cases) {
    const TMFT_RECORD* r = Find(*store, c.rel);
    ASSERT_TRUE(r) << c.rel;
    EXPECT_EQ(r->DOSAttrib, c.attrib) << c.rel;
    EXPECT_EQ(r->IsFolder(), c.folder) << c.rel;
    EXPECT_EQ(r->FileRecFlags, c.folder ? FRF_FOLDER : 0) << c.rel;
  }
  // A link to a folder is not entered: what it points at is listed once, where it is.
  EXPECT_EQ(Find(*store, "tolinks")->Children().Count, 0u);
  EXPECT_EQ(Find(*store, "tolinks/one"), nullptr);

  const TMFT_RECORD* a = Find(*store, "docs/a.txt");
  EXPECT_NEAR(a->ModifiedDate, 25569.0 + k20200102_030405 / 86400.0, 1e-9);
  EXPECT_NEAR(a->LastAccessDate, a->ModifiedDate, 1e-9);
  EXPECT_GT(a->CreatedDate, 40000.0);

  // Allocation is what the file system reports: a small file takes its block, an empty
  // one nothing, a sparse one only the blocks that hold data.
  struct stat st {};
  ASSERT_EQ(lstat((t / "docs/a.txt").c_str(), &st), 0);
  EXPECT_EQ(a->AllocSize, static_cast<uint64_t>(st.st_blocks) * 512);
  EXPECT_EQ(Find(*store, "zero.dat")->AllocSize, 0u);
  const TMFT_RECORD* sparse = Find(*store, "sparse.img");
  EXPECT_EQ(sparse->FileSize, 50u << 20);
  EXPECT_LT(sparse->AllocSize, 1u << 20);
  EXPECT_EQ(Find(*store, "docs")->FileSize, 0u);  // folders add only what is in them

  // Names: valid UTF-8 decoded, anything else kept byte for byte, so it can be opened.
  const TMFT_RECORD* cafe = Find(*store, "caf\xc3\xa9");
  ASSERT_TRUE(cafe);
  EXPECT_EQ(std::u16string(cafe->Filename, cafe->FilenameLen), u"caf\u00e9");
  const TMFT_RECORD* raw = Find(*store, "caf\xc3\xa9/\xff\xfe-raw");
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::u16string(raw->Filename, 3), (std::u16string{0xDCFF, 0xDCFE, u'-'}));
  const std::string rawPath = NameToBytes(store->GetFullPath(raw));
  struct stat rs {};
  EXPECT_EQ(lstat(rawPath.c_str(), &rs), 0);
  EXPECT_EQ(rs.st_size, 11);
  EXPECT_TRUE(Find(*store, "caf\xc3\xa9/mixed\xe9.txt"));
  const TMFT_RECORD* cjk = Find(*store, "caf\xc3\xa9/\xe5\x90\x8d\xe5\x89\x8d.txt");
  ASSERT_TRUE(cjk);
  EXPECT_EQ(cjk->FilenameLen, 6);
}

TEST(SlowScan, RootThatCannotBeReadIsAnErrorNotAnEmptyResult) {
  TTempFolder t;
  auto store = Scan(t / "no-such-folder");
  EXPECT_TRUE(store->WasError);
  EXPECT_NE(store->ErrorMEssage.find("no-such-folder"), std::string::npos);
  ASSERT_EQ(store->FFileList.size(), 1u);
  EXPECT_EQ(store->MFTRoot->RecNo, ROOT_RECNO);

  t.File("plain-file", 3);
  EXPECT_TRUE(Scan(t / "plain-file")->WasError);
}

namespace {

// Takes away the capabilities that let root read any folder, for this thread and the
// threads it starts (capabilities belong to threads), and gives them back at the end.
class TWithoutReadOverride {
 public:
  TWithoutReadOverride() {
    if (geteuid() != 0) return;
    if (syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, FSaved, sizeof reduced);
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    FDropped = syscall(SYS_capset, &FHeader, reduced) == 0;
  }
  ~TWithoutReadOverride() {
    if (FDropped) syscall(SYS_capset, &FHeader, FSaved);
  }

 private:
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};

}  // namespace

TEST(SlowScan, UnreadableOrVanishedFoldersStayEmptyAndTheWalkGoesOn) {
  TTempFolder t;
  t.Dir("before");
  t.File("before/x", 1);
  t.Dir("locked");
  t.File("locked/secret", 100);
  t.Dir("gone");
  t.File("gone/y", 1);
  t.Dir("after");
  t.File("after/z", 2);
  t.Dir("after/locked-too");
  ASSERT_EQ(chmod((t / "locked").c_str(), 0), 0);
  ASSERT_EQ(chmod((t / "after/locked-too").c_str(), 0), 0);

  TWithoutReadOverride unprivileged;
  const int probe = open((t / "locked").c_str(), O_RDONLY | O_DIRECTORY);
  if (probe >= 0) {
    close(probe);
    SKIP_OR_FAIL_IN_CI("cannot make a folder unreadable to this process");
  }

  // One processor: the root is listed first, then its folders one by one, so a folder
  // removed at the first progress report vanishes after it was listed.
  TScanOptions o;
  o.processors = 1;
  bool removed = false;
  o.progress = [&](int, int, int64_t, int64_t) {
    if (!removed) removed = TTempFolder::Run({"rm", "-rf", t / "gone"}) == 0;
  };
  auto store = Scan(t.Path(), o);
  ASSERT_TRUE(removed);
  EXPECT_FALSE(store->WasError);
  for (const char* f : {"locked", "gone"}) {
    const TMFT_RECORD* r = Find(*store, f);
    ASSERT_TRUE(r) << f;
    EXPECT_TRUE(r->IsFolder());
    EXPECT_EQ(r->Children().Count, 0u) << f;
  }
  EXPECT_TRUE(Find(*store, "before/x"));
  EXPECT_TRUE(Find(*store, "after/z"));
  EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 3u);

  // The unreadable ones are counted and named; the one that vanished is not.
  EXPECT_EQ(store->UnreadableFolders.Count, 2);
  std::set<std::string> named;
  for (const std::u16string& p : store->UnreadableFolders.First) named.insert(NameToBytes(p));
  EXPECT_EQ(named, (std::set<std::string>{t / "after/locked-too", t / "locked"}));
}

TEST(SlowScan, UnreadableFoldersNoteNamesAFewOnOneLine) {
  struct Case {
    int count;
    std::vector<std::u16string> paths;
    std::string note;
  } cases[] = {
      {0, {}, ""},
      {1, {u"/a"}, "1 folder could not be read: /a"},
      {3, {u"/a", u"/b c", u"/d"}, "3 folders could not be read: /a, /b c, /d"},
      {7, {u"/1", u"/2", u"/3", u"/4", u"/5", u"/6", u"/7"},
       "7 folders could not be read: /1, /2, /3, /4, /5, \u2026"},
      {1, {u"/line\nbreak"}, "1 folder could not be read: /line?break"},
  };
  for (const Case& c : cases) {
    TUnreadableFolders u;
    for (const std::u16string& p : c.paths) u.Add(p);
    EXPECT_EQ(u.Count, c.count);
    EXPECT_EQ(u.Note(), c.note);
  }
  // Two walks' folders together: counted in full, named up to the same few.
  TUnreadableFolders a, b;
  for (int i = 0; i < 4; ++i) a.Add(u"/a");
  for (int i = 0; i < 4; ++i) b.Add(u"/b");
  a.Merge(b);
  EXPECT_EQ(a.Note(), "8 folders could not be read: /a, /a, /a, /a, /b, \u2026");
}

namespace {

class TMount {
 public:
  TMount(const std::string& source, const std::string& target, const char* type, unsigned long flags)
      : FTarget(target) {
    FMounted = mount(source.c_str(), target.c_str(), type, flags, type ? "size=1m" : nullptr) == 0;
  }
  ~TMount() {
    if (FMounted) umount2(FTarget.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return FMounted; }

 private:
  std::string FTarget;
  bool FMounted;
};

}  // namespace

TEST(SlowScan, OtherMountsBelowTheRootAreRecordedButNotEntered) {
  TTempFolder t;
  t.Dir("docs");
  t.File("docs/a", 10);
  t.Dir("tmpfs");
  t.Dir("bind");
  TMount tmpfs("none", t / "tmpfs", "tmpfs", 0);
  if (!tmpfs.Mounted()) SKIP_OR_FAIL_IN_CI(std::string("cannot mount here: ") + std::strerror(errno));
  t.File("tmpfs/inside", 1000);
  TMount bind(t / "docs", t / "bind", nullptr, MS_BIND);  // same file system, other mount
  ASSERT_TRUE(bind.Mounted());

  for (bool findFirst : {false, true}) {
    SCOPED_TRACE(findFirst ? "find-first" : "fast");
    TScanOptions o;
    o.findFirst = findFirst;
    auto store = Scan(t.Path(), o);
    for (const char* m : {"tmpfs", "bind"}) {
      const TMFT_RECORD* r = Find(*store, m);
      ASSERT_TRUE(r) << m;
      EXPECT_TRUE(r->IsFolder());
      EXPECT_EQ(r->Children().Count, 0u) << m;
    }
    EXPECT_EQ(store->MFTRoot->SubFoldersNumFiles(), 1);
    EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 10u);
  }
}

namespace {

// Opens `name` below the folder `fd`, creating it first when asked.
int Down(int fd, const std::string& name, bool create) {
  if (create && mkdirat(fd, name.c_str(), 0755) != 0) return -1;
  return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
}

void OneByteFile(int fd, const std::string& name) {
  int f = openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(f, 0) << name;
  ASSERT_EQ(ftruncate(f, 1), 0);
  close(f);
}

}  // namespace

TEST(SlowScan, TreesDeeperThanPathsAndTheStackAllowAreWalkedCompletely) {
  TTempFolder t;
  constexpr int kDepth = 12000;
  int fd = open(t.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < kDepth; ++i) {
    OneByteFile(fd, "f");
    int next = Down(fd, "d", true);
    ASSERT_GE(next, 0);
    close(fd);
    fd = next;
  }
  close(fd);

  for (bool findFirst : {false, true}) {
    SCOPED_TRACE(findFirst ? "find-first" : "fast");
    TScanOptions o;
    o.findFirst = findFirst;
    auto store = Scan(t.Path(), o);
    EXPECT_FALSE(store->WasError);
    EXPECT_EQ(store->MFTRoot->SubFoldersNumDirs(), kDepth);
    EXPECT_EQ(store->MFTRoot->SubFoldersNumFiles(), kDepth);
    EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), static_cast<uint64_t>(kDepth));
  }

}

TEST(SlowScan, FoldersBeyondTheOpenFolderBudgetAreOpenedByLongPaths) {
  // Every level holds its next level among twenty other folders, so a depth-first walk
  // keeps most ancestors open; with few descriptors allowed, the deeper folders have to
  // be opened by their path, which here is longer than the system accepts at once.
  TTempFolder t;
  constexpr int kLevels = 40;
  int fd = open(t.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < kLevels; ++i) {
    for (int j = 0; j < 20; ++j) {
      int e = Down(fd, "e" + std::to_string(j), true);
      ASSERT_GE(e, 0);
      OneByteFile(e, "f");
      close(e);
    }
    int next = Down(fd, std::string(200, static_cast<char>('a' + i % 26)), true);
    ASSERT_GE(next, 0);
    close(fd);
    fd = next;
  }
  close(fd);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  for (bool findFirst : {false, true}) {
    SCOPED_TRACE(findFirst ? "find-first" : "fast");
    TScanOptions o;
    o.findFirst = findFirst;
    auto store = Scan(t.Path(), o);
    EXPECT_EQ(store->MFTRoot->SubFoldersNumDirs(), kLevels * 21);
    EXPECT_EQ(store->MFTRoot->SubFoldersNumFiles(), kLevels * 20);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
}

namespace {

// Excludes every entry whose name begins with "skip", and notes what it was asked about
// and on which threads.
class TSkipExclusion : public TWalkExclusion {
 public:
  bool Excluded(const TMFT_RECORD& r) const override {
    std::u16string name(r.Filename, r.FilenameLen);
    std::lock_guard<std::mutex> g(FMutex);
    FThreads.insert(std::this_thread::get_id());
    for (const TMFT_RECORD* p = r.ParentMFTRec; p; p = p->ParentMFTRec)
      if (std::u16string(p->Filename, p->FilenameLen).rfind(u"skip", 0) == 0) ++FAskedBelowExcluded;
    return name.rfind(u"skip", 0) == 0;
  }
  size_t Threads() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FThreads.size();
  }
  int AskedBelowExcluded() const { return FAskedBelowExcluded; }

 private:
  mutable std::mutex FMutex;
  mutable std::set<std::thread::id> FThreads;
  mutable int FAskedBelowExcluded = 0;
};

}  // namespace

TEST(SlowScan, ExcludedEntriesAreNeverStoredAndExcludedFoldersNeverListed) {
  TTempFolder t;
  t.Dir("keep");
  t.File("keep/a", 1);
  t.File("keep/skip-file", 100);
  t.Dir("skip-folder");
  t.File("skip-folder/inner", 1000);
  t.Dir("skip-folder/sub");
  t.File("skip-folder/sub/x", 1000);
  for (int i = 0; i < 30; ++i) t.Dir("keep/d" + std::to_string(i));

  for (int processors : {1, 0}) {
    TSkipExclusion skip;
    TScanOptions o;
    o.processors = processors;
    o.exclusion = &skip;
    auto store = Scan(t.Path(), o);
    TTotals got = Stored(*store);
    for (const auto& [path, seen] : got.entries) EXPECT_EQ(path.find("skip"), std::string::npos) << path;
    EXPECT_EQ(got.entries.size(), 32u);  // keep, keep/a and thirty folders
    EXPECT_EQ(store->MFTRoot->SubFoldersTotSize(), 1u);
    EXPECT_EQ(skip.AskedBelowExcluded(), 0);
    if (processors == 1) {
      EXPECT_EQ(skip.Threads(), 1u);  // one processor: no worker
    }
  }
}

namespace {

// Excludes nothing; runs `hook` once, when the walk first meets an entry named `name`.
class TSwapWhenSeen : public TWalkExclusion {
 public:
  TSwapWhenSeen(std::u16string name, std::function<void()> hook)
      : FName(std::move(name)), FHook(std::move(hook)) {}
  bool Excluded(const TMFT_RECORD& r) const override {
    if (!FDone && std::u16string(r.Filename, r.FilenameLen) == FName) {
      FDone = true;
      FHook();
    }
    return false;
  }

 private:
  std::u16string FName;
  std::function<void()> FHook;
  mutable bool FDone = false;
};

}  // namespace

TEST(SlowScan, AFolderSwappedForALinkDuringTheWalkLeadsNowhereOutsideTheTree) {
  // tree/l0/.../l39/a/b/f, each level among twenty other folders; outside/b/secret. While
  // a is being listed it is renamed away and a link to outside takes its name. b was
  // found in the real a: it is listed from a's descriptor, or, when too many
  // descriptors are open for that, looked up again from the root, which meets the link
  // and stops. Nothing of outside may ever be listed.
  TTempFolder t;
  t.Dir("outside");
  t.Dir("outside/b");
  t.File("outside/b/secret", 1000);
  t.Dir("tree");
  std::string level = "tree";
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 20; ++j) t.Dir(level + "/e" + std::to_string(j));
    level += "/l" + std::to_string(i);
    t.Dir(level);
  }
  t.Dir(level + "/a");
  t.Dir(level + "/a/b");
  t.File(level + "/a/b/f", 1);
  const std::string a = t / (level + "/a");

  struct Case {
    const char* name;
    bool findFirst;
    bool fewDescriptors;
  } cases[] = {{"fast", false, false}, {"find-first", true, false}, {"few descriptors", false, true}};
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSwapWhenSeen swap(u"b", [&] {
      ASSERT_EQ(rename(a.c_str(), (a + ".moved").c_str()), 0);
      ASSERT_EQ(symlink((t / "outside").c_str(), a.c_str()), 0);
    });
    TScanOptions o;
    o.processors = 1;
    o.findFirst = c.findFirst;
    o.exclusion = &swap;
    if (c.fewDescriptors) {
      rlimit few = saved;
      few.rlim_cur = 64;
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    }
    auto store = Scan(t / "tree", o);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(store->WasError) << store->ErrorMEssage;
    const TTotals got = Stored(*store);
    for (const auto& [path, seen] : got.entries) EXPECT_EQ(path.find("secret"), std::string::npos) << path;
    const TMFT_RECORD* b = Find(*store, level.substr(5) + "/a/b");
    ASSERT_TRUE(b);
    if (c.fewDescriptors)
      EXPECT_EQ(b->Children().Count, 0u);  // not reachable without going through the link
    else
      EXPECT_TRUE(Find(*store, level.substr(5) + "/a/b/f"));

    ASSERT_EQ(unlink(a.c_str()), 0);
    ASSERT_EQ(rename((a + ".moved").c_str(), a.c_str()), 0);
  }
}

TEST(SlowScan, CancelWhileWorkersRunEndsWithAnEmptyPool) {
  TTempFolder t;
  for (int i = 0; i < 60; ++i) {
    const std::string d = "d" + std::to_string(i);
    t.Dir(d);
    for (int j = 0; j < 20; ++j) {
      t.Dir(d + "/s" + std::to_string(j));
      t.File(d + "/s" + std::to_string(j) + "/f", 1);
    }
  }
  TScanOptions o;
  o.processors = 4;
  TNTFS_FILES* self = nullptr;
  int reports = 0;
  o.progress = [&](int, int, int64_t, int64_t) {
    // Right after the root's listing: its folders have just gone to the workers.
    if (++reports == 1) self->CancelProcess();
  };
  auto store = TNTFS_FILES::CreateSlow(NameFromBytes(t.Path()));
  self = store.get();
  store->SlowScanProcessors = o.processors;
  store->OnProgress = o.progress;
  store->ProcessMFTRecords();
  EXPECT_TRUE(store->SlowScanThreads.empty());
  EXPECT_LT(store->FFileList.size(), 1u + 60 + 60 * 40);
  store->CalculateDirSizes(true, false, false, false, false);
  TTotals got = Stored(*store);  // whatever was added is consistent
  EXPECT_GE(got.entries.size(), 60u);
}

TEST(SlowScan, AFailedWalkStartsOverWithoutDuplicates) {
  TTempFolder t;
  MakeMixedTree(t);
  TScanOptions o;
  o.processors = 5;
  int calls = 0;
  // An exception escaping the walk (here from the progress handler, after the root was
  // listed and its folders handed out) makes the walk start over the plain way.
  o.progress = [&](int, int, int64_t, int64_t) {
    if (++calls == 1) throw std::runtime_error("progress handler failed");
  };
  auto store = Scan(t.Path(), o);
  EXPECT_GT(calls, 1);
  EXPECT_FALSE(store->WasError) << store->ErrorMEssage;
  ExpectSameAsIndependentWalk(*store, t.Path());
}

// From a cold cache the walk keeps many more threads busy than there are processors.
// Which thread lists which folder must not matter: the same entries, totals and
// hard-link accounting as an independent walk.
TEST(SlowScan, WalkersBeyondTheProcessorsWhileListingsWaitChangeNothing) {
  TTempFolder t;
  MakeMixedTree(t);
  TSkipExclusion threads;  // excludes nothing here; counts the walking threads
  auto store = TNTFS_FILES::CreateSlow(NameFromBytes(t.Path()));
  store->SlowScanProcessors = 2;
  store->SlowScanReadsInFlight = 12;
  store->SlowScanAlwaysWaits = true;
  store->DoSlowMode(&threads);
  store->CalculateDirSizes(true, false, false, false, false);
  EXPECT_FALSE(store->WasError) << store->ErrorMEssage;
  ExpectSameAsIndependentWalk(*store, t.Path());
  // The root's folders went to walkers of their own at once.
  EXPECT_GT(threads.Threads(), 2u);
  int counted = 0;
  for (const char* n : {"links/one", "links/two", "docs/three"}) counted += !Find(*store, n)->DoNotCountFlag;
  EXPECT_EQ(counted, 1);
}
