// The folder monitor on real folder trees: what it delivers for changes in the folder
// and below, renames joined by their cookie, folders made later, trouble reported once,
// and a deactivation that returns at once and lets go of its watches.
#include "monitor/folder_mon.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "base/name_codec.h"
#include "monitor/monitor_fixture.h"
#include "support/temp_folder.h"
#include "support/test_requirements.h"

namespace {

using namespace monitor_fixture;

int InotifyDescriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec && target.string().find("inotify") != std::string::npos) ++n;
  }
  return n;
}

TEST(FolderMonTest, SettingsAndActivationRules) {
  TTempFolder t;
  TFolderMon mon;
  int activated = 0, deactivated = 0;
  mon.OnActivated = [&](TFolderMon&) { ++activated; };
  mon.OnDeactivated = [&](TFolderMon&) { ++deactivated; };

  mon.SetFolder(t.Path());
  EXPECT_THROW(mon.Activate(), EFolderMon) << "no change types";
  mon.SetMonitoredChanges(kResultChangeTypes);
  mon.SetFolder(t / "missing");
  try {
    mon.Activate();
    ADD_FAILURE() << "a missing folder was accepted";
  } catch (const EFolderMon& e) {
    EXPECT_STREQ(e.what(), "Please supply valid/existing folder");
  }
  t.File("plain", 1);
  mon.SetFolder(t / "plain");
  EXPECT_THROW(mon.Activate(), EFolderMon) << "a file is not a folder";
  EXPECT_FALSE(mon.IsActive());

  mon.SetFolder(t.Path());
  mon.Activate();
  mon.Activate();
  EXPECT_TRUE(mon.IsActive());
  EXPECT_EQ(activated, 1);
  // Settings are fixed while active; the same values are accepted.
  EXPECT_NO_THROW(mon.SetFolder(t.Path()));
  EXPECT_NO_THROW(mon.SetMonitoredChanges(kResultChangeTypes));
  EXPECT_THROW(mon.SetFolder(t / "other"), EFolderMon);
  EXPECT_THROW(mon.SetMonitoredChanges(1), EFolderMon);
  EXPECT_THROW(mon.SetMonitorSubFolders(false), EFolderMon);
  EXPECT_EQ(mon.Folder(), t.Path());

  mon.Deactivate();
  mon.Deactivate();
  EXPECT_FALSE(mon.IsActive());
  EXPECT_EQ(deactivated, 1);
  {
    TFolderMon dying;
    dying.OnDeactivated = [&](TFolderMon&) { ++deactivated; };
    dying.SetFolder(t.Path());
    dying.SetMonitoredChanges(kResultChangeTypes);
    dying.Activate();
  }
  EXPECT_EQ(deactivated, 2) << "destroying an active monitor deactivates it";
}

// One delivery per change, in order, named relative to the watched folder, for a
// folder that was there before and one made after activation.
TEST(FolderMonTest, ChangesBelowTheFolderAreDeliveredInOrder) {
  TTempFolder t;
  t.Dir("a");
  t.Dir("a/b");
  TFolderMon mon;
  TDelivery d(mon);
  mon.SetFolder(t.Path() + "/");  // a trailing delimiter names the same folder
  mon.SetMonitoredChanges(kResultChangeTypes);
  mon.Activate();
  ASSERT_TRUE(WaitFor([&] { return mon.AllFoldersTried(); }));
  EXPECT_EQ(mon.WatchedFolders(), 3u);

  Touch(t / "a/b/f");
  ASSERT_EQ(rename((t / "a/b/f").c_str(), (t / "a/b/g").c_str()), 0);
  ASSERT_EQ(unlink((t / "a/b/g").c_str()), 0);
  t.Dir("new");
  ASSERT_TRUE(WaitFor([&] { return mon.WatchedFolders() == 4; }));
  Touch(t / "new/h");
  std::string odd = "bad\xff\xfe name";
  Touch(t / ("new/" + odd));
  ASSERT_EQ(unlink((t / ("new/" + odd)).c_str()), 0);

  ASSERT_TRUE(d.Until([&] { return d.Has(faRemoved, "new/" + odd); })) << d.Text();
  std::vector<std::pair<TFolderAction, std::string>> want = {
      {faNew, "a/b/f"}, {faRenamedOld, "a/b/f"}, {faRenamedNew, "a/b/g"}, {faRemoved, "a/b/g"},
      {faNew, "new"},   {faNew, "new/h"},        {faNew, "new/" + odd},  {faRemoved, "new/" + odd}};
  // Writes add faModified deliveries in between; the order of the rest is exact.
  std::vector<std::pair<TFolderAction, std::string>> got;
  for (const auto& g : d.Got)
    if (g.Action != faModified) got.emplace_back(g.Action, Bytes(g.Name));
  EXPECT_EQ(got, want) << d.Text();
  EXPECT_TRUE(d.Has(faModified, "a/b/f")) << d.Text();
  EXPECT_TRUE(d.Notices.empty());
}

// Folders renamed or moved keep reporting under their new names; a folder moved out of
// the tree (to the Trash) is a removal and its watches go; one moved in is new and
// watched.
TEST(FolderMonTest, RenamedAndMovedFolders) {
  TTempFolder t;
  TTempFolder outside;
  for (const char* f : {"w", "w/x", "v", "gone", "gone/deep"}) t.Dir(f);
  outside.Dir("in");
  outside.Dir("in/sub");
  TFolderMon mon;
  TDelivery d(mon);
  mon.SetFolder(t.Path());
  mon.SetMonitoredChanges(kResultChangeTypes);
  mon.Activate();
  ASSERT_TRUE(WaitFor([&] { return mon.AllFoldersTried(); }));
  ASSERT_EQ(mon.WatchedFolders(), 6u);

  ASSERT_EQ(rename((t / "w").c_str(), (t / "v/w2").c_str()), 0);  // across folders
  Touch(t / "v/w2/x/moved-file");
  ASSERT_EQ(rename((t / "gone").c_str(), (outside / "gone").c_str()), 0);
  ASSERT_EQ(rename((outside / "in").c_str(), (t / "in").c_str()), 0);
  ASSERT_TRUE(d.Until([&] { return d.Has(faRemoved, "gone") && d.Has(faNew, "in"); })) << d.Text();
  ASSERT_TRUE(WaitFor([&] { return mon.WatchedFolders() == 6; })) << mon.WatchedFolders();
  Touch(t / "in/sub/inner-file");

  ASSERT_TRUE(d.Until([&] { return d.Has(faNew, "in/sub/inner-file"); })) << d.Text();
  EXPECT_TRUE(d.Has(faRenamedOld, "w")) << d.Text();
  EXPECT_TRUE(d.Has(faRenamedNew, "v/w2")) << d.Text();
  EXPECT_TRUE(d.Has(faNew, "v/w2/x/moved-file")) << d.Text();
  EXPECT_TRUE(d.Has(faRemoved, "gone")) << d.Text();
  EXPECT_TRUE(d.Has(faNew, "in")) << d.Text();
  // What happens out there is not ours to report.
  Touch(outside / "gone/deep/later");
  Touch(t / "marker");
  ASSERT_TRUE(d.Until([&] { return d.Has(faNew, "marker"); })) << d.Text();
  for (const auto& g : d.Got) EXPECT_EQ(Bytes(g.Name).find("later"), std::string::npos) << d.Text();
}

TEST(FolderMonTest, OnlyTheAskedKindsAndOnlyTheFolderWithoutSubfolders) {
  TTempFolder t;
  t.Dir("sub");
  TFolderMon mon;
  TDelivery d(mon);
  mon.SetFolder(t.Path());
  mon.SetMonitoredChanges(ChangeTypeBit(ctDirName));
  mon.SetMonitorSubFolders(false);
  mon.Activate();
  ASSERT_TRUE(WaitFor([&] { return mon.AllFoldersTried(); }));
  EXPECT_EQ(mon.WatchedFolders(), 1u);
  Touch(t / "file");
  Touch(t / "sub/inner");
  t.Dir("folder");
  ASSERT_TRUE(d.Until([&] { return !d.Got.empty(); })) << d.Text();
  Touch(t / "file2");
  t.Dir("folder2");
  ASSERT_TRUE(d.Until([&] { return d.Has(faNew, "folder2"); })) << d.Text();
  EXPECT_EQ(d.Text(), "0:folder 0:folder2 ");
}

// Deactivation does not wait for a change in the folder, and the watches go with it.
TEST(FolderMonTest, DeactivationReturnsAtOnceAndClosesTheWatches) {
  TTempFolder t;
  for (int i = 0; i < 50; ++i) t.Dir("d" + std::to_string(i));
  int before = InotifyDescriptors();
  TFolderMon mon;
  mon.SetFolder(t.Path());
  mon.SetMonitoredChanges(kResultChangeTypes);
  mon.Activate();
  ASSERT_TRUE(WaitFor([&] { return mon.AllFoldersTried(); }));
  EXPECT_EQ(mon.WatchedFolders(), 51u);
  EXPECT_EQ(InotifyDescriptors(), before + 1);
  auto start = Clock::now();
  mon.Deactivate();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(InotifyDescriptors(), before);
  // Nothing more is delivered after deactivation.
  int late = 0;
  mon.OnFolderChange = [&](TFolderMon&, const TFolderItemInfo&) { ++late; };
  Touch(t / "after");
  EXPECT_EQ(mon.DeliverPending(), 0u);
  EXPECT_EQ(late, 0);
}

// A deactivation while the worker waits for room in a full queue ends that wait too.
TEST(FolderMonTest, DeactivationWhileTheOwnerIsBehind) {
  TTempFolder t;
  TFolderMon mon;
  std::atomic<int> pending{0};
  mon.OnPending = [&] { pending.fetch_add(1); };
  mon.SetFolder(t.Path());
  mon.SetMonitoredChanges(kResultChangeTypes);
  mon.SetQueueLimit(2);
  mon.Activate();
  for (int i = 0; i < 20; ++i) Touch(t / ("f" + std::to_string(i)));
  ASSERT_TRUE(WaitFor([&] { return pending.load() > 0; }));
  auto start = Clock::now();
  mon.Deactivate();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(pending.load(), 1) << "one signal until the owner takes what waits";
}

// The kernel's queue overflows while the owner does not take the changes: that is said
// once, with the counts, and later changes still arrive.
TEST(FolderMonTest, QueueOverflowIsReportedOnceAndWatchingGoesOn) {
  long queued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued <= 0 || queued > 200000) GTEST_SKIP() << "kernel queue of " << queued << " events";
  TTempFolder t;
  t.Dir("burst");
  TFolderMon mon;
  TDelivery d(mon);
  mon.SetFolder(t.Path());
  mon.SetMonitoredChanges(ChangeTypeBit(ctFileName) | ChangeTypeBit(ctDirName));
  mon.SetQueueLimit(1);  // the worker stops reading after the first change
  mon.Activate();
  ASSERT_TRUE(WaitFor([&] { return mon.AllFoldersTried(); }));
  // Each new empty file is one event (its creation); more than the kernel queue and the
  // worker's one buffer of events can hold overflows the queue.
  for (long i = 0; i < queued + 8192; ++i) {
    int fd = open((t / ("burst/" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  ASSERT_TRUE(d.Until([&] { return !d.Notices.empty(); }, 60s)) << d.Got.size();
  EXPECT_EQ(d.Notices[0].Trouble, TMonitorTrouble::QueueOverflow);
  EXPECT_EQ(d.Notices[0].Watched, 2u);
  EXPECT_LT(d.Got.size(), static_cast<size_t>(queued + 8192));
  Touch(t / "after");
  ASSERT_TRUE(d.Until([&] { return d.Has(faNew, "after"); }, 60s));
  EXPECT_EQ(d.Notices.size(), 1u);
}

// Writes `text` to a file of /proc; false when it cannot.
bool WriteProc(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The per-user watch limit, lowered to a few watches in a user namespace of a child
// process of its own: the watches that fit are placed, the rest counted, it is said once,
// and changes in the watched folders still arrive.
TEST(FolderMonTest, WatchLimitIsReportedOnceAndTheRestIsWatched) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's own thread, started again in the child, keeps it from entering a
  // user namespace (only a single-threaded process may); the other builds run this.
  GTEST_SKIP() << "no user namespace under ThreadSanitizer";
#endif
  TTempFolder t;
  for (int i = 0; i < 4; ++i) {
    t.Dir("d" + std::to_string(i));
    for (int j = 0; j < 3; ++j) t.Dir("d" + std::to_string(i) + "/s" + std::to_string(j));
  }
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  uid_t uid = getuid();
  gid_t gid = getgid();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);
    close(out[0]);
    auto say = [&](const std::string& s) {
      [[maybe_unused]] auto r = write(out[1], s.data(), s.size());
      _exit(0);
    };
    if (unshare(CLONE_NEWUSER) != 0) say("no-namespace");
    WriteProc("/proc/self/setgroups", "deny");
    if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
        !WriteProc("/proc/sys/user/max_inotify_watches", "6"))
      say("no-limit");
    TFolderMon mon;
    TDelivery d(mon);
    mon.SetFolder(t.Path());
    mon.SetMonitoredChanges(kResultChangeTypes);
    mon.Activate();
    if (!d.Until([&] { return !d.Notices.empty(); })) say("no-notice");
    const TMonitorNotice n = d.Notices[0];
    Touch(t / "top-file");
    if (!d.Until([&] { return d.Has(faNew, "top-file"); })) say("no-change");
    say(std::to_string(static_cast<int>(n.Trouble)) + " " + std::to_string(n.Watched) + " " +
        std::to_string(n.NotWatched) + " " + std::to_string(d.Notices.size()));
  }
  close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  if (said == "no-namespace" || said == "no-limit")
    SKIP_OR_FAIL_IN_CI("a user namespace with its own watch limit cannot be made here (" + said + ")");
  // 17 folders: the first 6 watched, 11 counted as not watched; one notice.
  EXPECT_EQ(said, "1 6 11 1");
}

}  // namespace
