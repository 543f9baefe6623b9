// Output files: nothing half-written is ever visible, an older file survives any
// failure, links and leftover names never redirect a write, pipes and devices are
// written in place. Each case runs with the unnamed scratch file and with the named
// one that file systems without unnamed files get.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/read_only_file.h"
#include "support/root_only.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using TScratch = TOutputFile::TScratch;

namespace {

std::string Read(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

void WriteFile(const std::string& path, const std::string& data, TScratch scratch) {
  TOutputFile f(path, TOutputFile::kDefaultBuffer, scratch);
  f.Write(data);
  f.Commit();
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

class OutputFile : public testing::TestWithParam<TScratch> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Scratch, OutputFile, testing::Values(TScratch::Unnamed, TScratch::Named),
                         [](const auto& info) { return info.param == TScratch::Unnamed ? "Unnamed" : "Named"; });

TEST_P(OutputFile, NameAppearsOnlyWhenCompleteAndAnOlderFileSurvives) {
  TTempFolder t;
  const std::string name = t / "out.csv";
  {
    TOutputFile f(name, 16, GetParam());  // a small buffer: lines larger than it are written through
    f.Write("first line\r\n");
    f.Write(std::string(100, 'x'));
    EXPECT_FALSE(fs::exists(name));
    f.Commit();
  }
  EXPECT_EQ(Read(name), "first line\r\n" + std::string(100, 'x'));
  EXPECT_EQ(Entries(t.Path()), std::vector<std::string>{"out.csv"});

  // An export abandoned half-way leaves the older file as it was, and nothing else.
  ::chmod(name.c_str(), 0600);
  {
    TOutputFile f(name, TOutputFile::kDefaultBuffer, GetParam());
    f.Write(std::string(200000, 'h'));
  }
  EXPECT_EQ(Read(name), "first line\r\n" + std::string(100, 'x'));
  EXPECT_EQ(Entries(t.Path()), std::vector<std::string>{"out.csv"});

  // The replacement keeps the old permissions; a new file gets what the umask leaves.
  WriteFile(name, "new", GetParam());
  EXPECT_EQ(Read(name), "new");
  EXPECT_EQ(ModeOf(name), 0600u);
  const mode_t umask = ::umask(027);
  WriteFile(t / "fresh.csv", "x", GetParam());
  ::umask(umask);
  EXPECT_EQ(ModeOf(t / "fresh.csv"), 0640u);
}

// A write that fails half-way (here at the file-size limit, which binds root too) leaves
// the old file exactly as it was and no scratch file behind.
TEST_P(OutputFile, FailedWriteLeavesTheOlderFileAndNothingElse) {
  TTempFolder t;
  const std::string path = t / "Quorvel3.ini";
  const std::string old = "[frmQuorvelMain]\nlanguage=de\n";
  WriteFile(path, old, GetParam());

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string why = Message([&] { WriteFile(path, std::string(100000, 'x'), GetParam()); });
  // Through a link too: the file it points to is not opened, let alone truncated.
  t.SymLink("Quorvel3.ini", "link.ini");
  const std::string throughLink = Message([&] { WriteFile(t / "link.ini", std::string(100000, 'x'), GetParam()); });
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(why, "Could not write " + path + ": " + std::strerror(EFBIG));
  EXPECT_EQ(throughLink, "Could not write " + t / "link.ini" + ": " + std::strerror(EFBIG));
  EXPECT_EQ(Read(path), old);
  EXPECT_EQ(Entries(t.Path()), (std::vector<std::string>{"Quorvel3.ini", "link.ini"}));
}

TEST_P(OutputFile, LinksAreWrittenThroughAndLeftoverNamesIgnored) {
  TTempFolder t;
  t.Dir("dotfiles");
  t.File("victim", 6);
  const std::string victim = Read(t / "victim");
  // What an interrupted run of an older version left, or someone else planted.
  t.SymLink("victim", "out.csv.part");
  t.SymLink(t / "victim", ".out.csv.tmp");
  WriteFile(t / "out.csv", "export", GetParam());
  EXPECT_EQ(Read(t / "out.csv"), "export");
  EXPECT_EQ(Read(t / "victim"), victim);

  // A configuration kept elsewhere and linked in, through a chain of links, one of
  // them relative: the file at the end is replaced and every link stays.
  WriteFile(t / "dotfiles/real.ini", "old", GetParam());
  ::chmod((t / "dotfiles/real.ini").c_str(), 0640);
  t.SymLink("real.ini", "dotfiles/current.ini");
  t.SymLink(t / "dotfiles/current.ini", "link.ini");
  WriteFile(t / "link.ini", "through the links", GetParam());
  EXPECT_TRUE(fs::is_symlink(t / "link.ini"));
  EXPECT_TRUE(fs::is_symlink(t / "dotfiles/current.ini"));
  EXPECT_EQ(Read(t / "dotfiles/real.ini"), "through the links");
  EXPECT_EQ(ModeOf(t / "dotfiles/real.ini"), 0640u);
  EXPECT_EQ(Entries(t / "dotfiles"), (std::vector<std::string>{"current.ini", "real.ini"}));

  // A dangling link: the file it names is made.
  t.SymLink("dotfiles/later.ini", "dangling.ini");
  WriteFile(t / "dangling.ini", "made", GetParam());
  EXPECT_TRUE(fs::is_symlink(t / "dangling.ini"));
  EXPECT_EQ(Read(t / "dotfiles/later.ini"), "made");

  t.SymLink("loop.ini", "loop.ini");
  EXPECT_EQ(Message([&] { TOutputFile f(t / "loop.ini"); }),
            "Could not create " + t / "loop.ini" + ": " + std::strerror(ELOOP));
}

// Anyone may leave a link in /tmp; root (or another user) following it would overwrite
// whatever it points to. The owner's own links there are followed as usual.
TEST_P(OutputFile, LinkOfAnotherUserInASharedFolderIsNotFollowed) {
  QV_REQUIRE_ROOT("a link owned by another user");
  TTempFolder t;
  t.Dir("shared", 01777);
  ::chmod((t / "shared").c_str(), 01777);
  WriteFile(t / "victim", "secret", GetParam());
  t.SymLink(t / "victim", "shared/theirs.csv");
  ASSERT_EQ(::lchown((t / "shared/theirs.csv").c_str(), 65534, 65534), 0);
  EXPECT_EQ(Message([&] { WriteFile(t / "shared/theirs.csv", "export", GetParam()); }),
            "Could not create " + t / "shared/theirs.csv" + ": it is a link that another user left in a shared folder");
  EXPECT_EQ(Read(t / "victim"), "secret");

  t.SymLink(t / "victim", "shared/mine.csv");
  WriteFile(t / "shared/mine.csv", "export", GetParam());
  EXPECT_EQ(Read(t / "victim"), "export");

  // Replacing another user's file leaves it theirs, with its permissions.
  WriteFile(t / "shared/their-file.csv", "old", GetParam());
  ASSERT_EQ(::chown((t / "shared/their-file.csv").c_str(), 65534, 65534), 0);
  ::chmod((t / "shared/their-file.csv").c_str(), 0604);
  WriteFile(t / "shared/their-file.csv", "new", GetParam());
  struct stat st {};
  ASSERT_EQ(::stat((t / "shared/their-file.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Read(t / "shared/their-file.csv"), "new");
}

TEST_P(OutputFile, PipesAndDevicesAreWrittenInPlace) {
  TTempFolder t;
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(t / "fifo", std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  WriteFile(t / "fifo", std::string(300000, 'p'), GetParam());  // more than a pipe holds
  reader.join();
  EXPECT_EQ(received, std::string(300000, 'p'));
  EXPECT_EQ(Entries(t.Path()), std::vector<std::string>{"fifo"});

  WriteFile("/dev/null", "gone", GetParam());
  // A full device fails the write when the buffer goes out, with the system's reason;
  // a stream onto the file throws that same error.
  EXPECT_EQ(Message([&] { WriteFile("/dev/full", "data", GetParam()); }),
            "Could not write /dev/full: " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(Message([&] {
              TOutputFile f("/dev/full", 16, GetParam());
              TOutputStream out(f);
              out << std::string(64, 's');
            }),
            "Could not write /dev/full: " + std::string(std::strerror(ENOSPC)));
}

TEST_P(OutputFile, NamesThatCannotBeWrittenSayWhy) {
  TTempFolder t;
  t.Dir("folder");
  t.File("plain", 1);
  const std::pair<std::string, int> cases[] = {
      {t / "folder", EISDIR},
      {t / "folder/", EISDIR},
      {t / "missing/out.csv", ENOENT},
      {t / "plain/out.csv", ENOTDIR},
      {"", ENOENT},
  };
  for (const auto& [name, err] : cases)
    EXPECT_EQ(Message([&] { TOutputFile f(name, 16, GetParam()); }),
              "Could not create " + name + ": " + std::strerror(err));
  EXPECT_EQ(Entries(t.Path()), (std::vector<std::string>{"folder", "plain"}));
}

// Ctrl-C, or kill, ends the process without running any destructor: the named scratch
// file must go all the same, and the older file stays.
TEST_P(OutputFile, SignalLeavesNoScratchFileBehind) {
  // Forked as it stands, so that the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  TTempFolder t;
  WriteFile(t / "out.csv", "older", GetParam());
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          TOutputFile f(t / "out.csv", 16, GetParam());
          f.Write(std::string(100000, 'x'));
          ::raise(sig);
        },
        testing::KilledBySignal(sig), "");
    EXPECT_EQ(Entries(t.Path()), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(Read(t / "out.csv"), "older");
  }
}
