/*
 * Tests deleting and trashing entries of a scanned folder. RemoveForGood(root, path) deletes for
 * good and returns Ok, Error, EntriesRemoved and Cancelled. MoveToTrash(root, path) moves entries
 * to an XDG trash and returns Outcome, TrashFolder and TrashedName. Each test builds its tree in a
 * TTempFolder. TDataHome points XDG_DATA_HOME inside that folder so the home trash is created
 * there. The root-only tests mount a tmpfs to reach another file system and detach it before
 * ending.
 */
#include "platform/file_removal.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/read_all.h"
#include "support/root_only.h"
#include "support/temp_folder.h"
#include "support/read_all.h"

namespace {

// lstat does not follow links, so a link counts as present even when dangling, and its target is
// never looked at.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A name that is not UTF-8 and holds a line break.
const std::string kOddName = std::string("odd\xff\n") + "name";

// Sets XDG_DATA_HOME for the test's lifetime.
struct TDataHome {
  // `had` separates "was unset" from "was set to an empty string" so the destructor can restore
  // either state.
  std::string old;
  bool had = false;
  explicit TDataHome(const std::string& path) {
    if (const char* v = std::getenv("XDG_DATA_HOME")) {
      had = true;
      old = v;
    }
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~TDataHome() {
    if (had)
      setenv("XDG_DATA_HOME", old.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
};

}  // namespace

TEST(RemoveForGood, RemovesFoldersAndOddNamesButNeverWhatALinkPointsTo) {
  TTempFolder t;
  t.Dir("scan");
  t.Dir("scan/docs");
  t.Dir("scan/docs/deep");
  t.File("scan/docs/deep/a", 10);
  t.File("scan/" + kOddName, 5);
  t.Dir("outside");
  t.File("outside/keep", 7);
  // A link inside the folder being removed points outside the scan; removal must take the link,
  // not follow it.
  ASSERT_EQ(symlink((t / "outside").c_str(), (t / "scan/docs/link").c_str()), 0);
  const std::string root = t / "scan";

  TRemovalResult r = RemoveForGood(root, t / "scan/docs");
  EXPECT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.EntriesRemoved, 4u);  // a, deep, link, docs
  EXPECT_FALSE(Exists(t / "scan/docs"));
  // "keep" surviving shows the link into "outside" was removed without being followed.
  EXPECT_TRUE(Exists(t / "outside/keep"));

  // The name holds a 0xFF byte and a line break, so removal cannot depend on names being text.
  r = RemoveForGood(root, t / ("scan/" + kOddName));
  EXPECT_TRUE(r.Ok) << r.Error;
  EXPECT_FALSE(Exists(t / ("scan/" + kOddName)));
}

TEST(RemoveForGood, RefusesPathsOutsideTheScanAndFoldersSwappedForLinks) {
  TTempFolder t;
  t.Dir("scan");
  t.Dir("scan/real");
  t.File("scan/real/x", 1);
  t.Dir("outside");
  t.File("outside/x", 1);
  const std::string root = t / "scan";
  // Three refusals: a plain outside path, a path whose ".." leads out of the scan, and a sibling
  // "scanner" whose name merely starts with "scan".
  for (const std::string& path : {t / "outside/x", t / "scan/../outside/x", t / "scanner/x"}) {
    const TRemovalResult r = RemoveForGood(root, path);
    EXPECT_FALSE(r.Ok) << path;
    EXPECT_FALSE(r.Error.empty());
  }
  // After the scan "real" became a link to another folder holding an "x" of its own.
  ASSERT_EQ(rename((t / "scan/real").c_str(), (t / "moved").c_str()), 0);
  ASSERT_EQ(symlink((t / "outside").c_str(), (t / "scan/real").c_str()), 0);
  const TRemovalResult r = RemoveForGood(root, t / "scan/real/x");
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("no longer a folder"), std::string::npos) << r.Error;
  EXPECT_TRUE(Exists(t / "outside/x"));
  // The link itself can go; what it points to stays.
  EXPECT_TRUE(RemoveForGood(root, t / "scan/real").Ok);
  EXPECT_TRUE(Exists(t / "outside/x"));
}

TEST(RemoveForGood, StopsWhenCancelledAndAtAnotherFileSystem) {
  TTempFolder t;
  t.Dir("scan");
  t.Dir("scan/d");
  t.File("scan/d/f", 1);
  // The flag is set before the call, so the removal must stop without deleting anything.
  std::atomic<bool> cancel{true};
  TRemovalResult r = RemoveForGood(t / "scan", t / "scan/d", &cancel);
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_TRUE(Exists(t / "scan/d/f"));

  // The mount part below needs root privileges.
  QV_REQUIRE_ROOT("mounting a file system inside the folder being removed");
  t.Dir("scan/d/mnt");
  // A 1 MiB tmpfs inside the folder to be removed puts a second file system in its tree.
  ASSERT_EQ(mount("tmpfs", (t / "scan/d/mnt").c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  t.File("scan/d/mnt/precious", 1);
  r = RemoveForGood(t / "scan", t / "scan/d");
  EXPECT_FALSE(r.Ok);
  // The file on the inner file system survives and the whole removal reports failure.
  EXPECT_TRUE(Exists(t / "scan/d/mnt/precious"));
  // MNT_DETACH unmounts lazily, so cleanup succeeds even if something still uses the mount.
  umount2((t / "scan/d/mnt").c_str(), MNT_DETACH);
}

TEST(MoveToTrash, MovesIntoTheHomeTrashWithItsInfoFile) {
  TTempFolder t;
  t.Dir("data");
  t.Dir("scan");
  t.File("scan/" + kOddName, 3);
  t.File("scan/same", 1);
  t.Dir("scan/sub");
  t.File("scan/sub/same", 2);
  // With XDG_DATA_HOME set to data, the home trash is data/Trash.
  TDataHome home(t / "data");
  const std::string root = t / "scan";

  TTrashResult r = MoveToTrash(root, t / ("scan/" + kOddName));
  ASSERT_EQ(r.Outcome, TTrashOutcome::Moved) << r.Error;
  EXPECT_EQ(r.TrashFolder, t / "data/Trash");
  EXPECT_FALSE(Exists(t / ("scan/" + kOddName)));
  EXPECT_TRUE(Exists(t / ("data/Trash/files/" + kOddName)));
  // rfind(..., 0) == 0 is a prefix check. The info file begins with the header and an escaped
  // Path, where 0xFF becomes %FF and the line break %0A, followed by DeletionDate.
  const std::string info = ReadAll(t / ("data/Trash/info/" + kOddName + ".trashinfo"));
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + TrashInfoEscape(t / "scan/") + "odd%FF%0Aname\nDeletionDate=", 0), 0u)
      << info;

  // A second entry of the same name gets a name of its own.
  ASSERT_EQ(MoveToTrash(root, t / "scan/same").Outcome, TTrashOutcome::Moved);
  // The first "same" already took the name in files/, so the second one is stored as "same.2".
  r = MoveToTrash(root, t / "scan/sub/same");
  ASSERT_EQ(r.Outcome, TTrashOutcome::Moved) << r.Error;
  EXPECT_EQ(r.TrashedName, "same.2");
  // The renamed entry's info file still records its true origin, ending in /sub/same.
  EXPECT_NE(ReadAll(t / "data/Trash/info/same.2.trashinfo").find("/sub/same\n"), std::string::npos);
  // Outside the scanned folder nothing moves.
  t.File("elsewhere", 1);
  // An entry outside the scanned folder fails and stays where it is.
  EXPECT_EQ(MoveToTrash(root, t / "elsewhere").Outcome, TTrashOutcome::Failed);
  EXPECT_TRUE(Exists(t / "elsewhere"));
}

TEST(MoveToTrash, AnotherFileSystemUsesItsOwnTrashOrHasNone) {
  QV_REQUIRE_ROOT("mounting file systems without the home trash");
  TTempFolder t;
  t.Dir("data");
  t.Dir("vol");
  TDataHome home(t / "data");
  ASSERT_EQ(mount("tmpfs", (t / "vol").c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  t.File("vol/f", 1);
  TTrashResult r = MoveToTrash(t / "vol", t / "vol/f");
  ASSERT_EQ(r.Outcome, TTrashOutcome::Moved) << r.Error;
  // On a file system other than the home trash's, the trash is .Trash-<uid> at its top folder.
  const std::string own = t / ("vol/.Trash-" + std::to_string(getuid()));
  EXPECT_EQ(r.TrashFolder, own);
  // Inside the file system's trash the path is relative to its top folder.
  EXPECT_NE(ReadAll(own + "/info/f.trashinfo").find("\nPath=f\n"), std::string::npos);

  umount2((t / "vol").c_str(), MNT_DETACH);
}

TEST(MoveToTrash, AFileSystemWithoutATrashIsReported) {
  QV_REQUIRE_ROOT("mounting a read-only file system");
  TTempFolder t;
  t.Dir("data");
  t.Dir("vol");
  TDataHome home(t / "data");
  ASSERT_EQ(mount("tmpfs", (t / "vol").c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  t.File("vol/g", 1);
  // The volume is remounted read-only after g is written, so no trash can be made on it.
  ASSERT_EQ(mount(nullptr, (t / "vol").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m"), 0) << std::strerror(errno);
  const TTrashResult r = MoveToTrash(t / "vol", t / "vol/g");
  // The result is read before unmounting, since unmounting hides vol/g.
  const bool stays = Exists(t / "vol/g");
  umount2((t / "vol").c_str(), MNT_DETACH);
  EXPECT_EQ(r.Outcome, TTrashOutcome::NoTrash) << r.Error;
  EXPECT_TRUE(stays);
}

// The blank becomes %20, ü becomes its UTF-8 bytes %C3%BC, % becomes %25 and the line break %0A.
// Slashes and - _ . ~ are kept.
TEST(MoveToTrash, EscapesEveryByteButUnreservedOnes) {
  EXPECT_EQ(TrashInfoEscape("/a b/ü%\n"), "/a%20b/%C3%BC%25%0A");
  EXPECT_EQ(TrashInfoEscape("/x-y_z.~"), "/x-y_z.~");
}
