// Every file the `quorvel` program writes, end to end: where a name leads (a link, a
// pipe, standard output), names left by another user, a full disk and Ctrl-C. Each case
// checks the exit status, standard error and what is on disk afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/read_only_file.h"
#include "support/ntfs_images.h"
#include "support/root_only.h"
#include "support/temp_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

std::string Read(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The program, started with its standard output appended to `stdoutFile` and its
// standard error in stderr.txt; the configuration is kept in the test's folder.
class TQuorvel {
 public:
  TQuorvel(const TTempFolder& tmp, std::vector<std::string> args, const std::string& stdoutFile)
      : FTmp(tmp) {
    args.insert(args.begin(), QV_QUORVEL);
    args.push_back("--configfolder=" + tmp / "config");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The picture's text is drawn by Qt, which wants a runtime folder of its own.
    ::mkdir((tmp / "runtime").c_str(), 0700);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + tmp / "runtime"};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("XDG_RUNTIME_DIR=")) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (tmp / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  pid_t Pid() const { return FPid; }
  // The exit status, or minus the signal that ended it.
  int Wait() {
    int status = 0;
    if (FPid < 0 || ::waitpid(FPid, &status, 0) != FPid) return -1000;
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
  }
  std::string Stderr() const { return Read(FTmp / "stderr.txt"); }

 private:
  const TTempFolder& FTmp;
  pid_t FPid = -1;
};

// A command run as the unprivileged user nobody, as someone else on the machine would.
void AsNobody(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  ASSERT_EQ(TTempFolder::Run(argv), 0) << argv[5];
}

uid_t OwnerOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// A folder worth an export of a few dozen kilobytes.
void MakeData(const TTempFolder& tmp) {
  tmp.Dir("data");
  for (int i = 0; i < 200; ++i) tmp.File("data/file number " + std::to_string(i) + " with a longish name.txt", 10);
}

const std::string kCsvStart = "\xEF\xBB\xBF";

}  // namespace

// A name left beside the output by another user (what an interrupted run used to leave,
// "NAME.part") must not turn a write by root into a write at the file it points to; a
// link of theirs at the output's own name is refused. Every kind of output is written
// the same way.
TEST(OutputFiles, NamesLeftByAnotherUserRedirectNothing) {
  QV_REQUIRE_ROOT("files made as another user");
  const std::string image = ntfs_images::Fixture("ntfs", "features.img");
  ASSERT_FALSE(image.empty());
  struct Case {
    std::string option, name, source;
  };
  const Case cases[] = {
      {"--export", "out.csv", "data"},
      {"--exportfiletypes", "types.csv", "data"},
      {"--treemapimagefile", "map.png", "data"},
      {"--dumpmftfile", "d.mft", image},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TTempFolder tmp;
    MakeData(tmp);
    tmp.Dir("shared");
    ::chmod((tmp / "shared").c_str(), 01777);
    std::ofstream(tmp / "victim") << "secret";
    ::chmod((tmp / "victim").c_str(), 0600);
    const std::string source = c.source == "data" ? tmp / "data" : c.source;

    AsNobody({"ln", "-s", tmp / "victim", tmp / ("shared/" + c.name + ".part")});
    TQuorvel run(tmp, {source, c.option + "=" + tmp / ("shared/" + c.name)}, tmp / "stdout.txt");
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
    EXPECT_EQ(Read(tmp / "victim"), "secret");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / ("shared/" + c.name))));
    // A whole output (the shortest, the file-types table, is a header and two rows).
    EXPECT_GT(fs::file_size(tmp / ("shared/" + c.name)), 50u);
    EXPECT_EQ(Entries(tmp / "shared"), (std::vector<std::string>{c.name, c.name + ".part"}));
    EXPECT_EQ(OwnerOf(tmp / ("shared/" + c.name + ".part")), kNobody);

    const std::string theirs = tmp / ("shared/their-" + c.name);
    AsNobody({"ln", "-s", tmp / "victim", theirs});
    TQuorvel refused(tmp, {source, c.option + "=" + theirs}, tmp / "stdout.txt");
    EXPECT_EQ(refused.Wait(), 1);
    EXPECT_EQ(refused.Stderr(), "quorvel: " + c.option + ": Could not create " + theirs +
                                    ": it is a link that another user left in a shared folder\n");
    EXPECT_EQ(Read(tmp / "victim"), "secret");
  }
}

// Where the output's name leads: through the user's own link to the file it names (the
// link stays), into a pipe as the reader takes it, onto standard output where it stands
// (after what a shell appending to a file already has there).
TEST(OutputFiles, LinksPipesAndStandardOutput) {
  struct Case {
    std::string name;
    std::function<void(const TTempFolder&)> setup;
    std::string output;
    std::function<void(const TTempFolder&, const std::string& fifoRead)> check;
  };
  const Case cases[] = {
      {"own link",
       [](const TTempFolder& tmp) {
         tmp.Dir("real");
         std::ofstream(tmp / "real/out.csv") << "older export";
         tmp.SymLink("real/out.csv", "link.csv");
       },
       "link.csv",
       [](const TTempFolder& tmp, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(tmp / "link.csv"));
         EXPECT_TRUE(Read(tmp / "real/out.csv").starts_with(kCsvStart));
         EXPECT_EQ(Entries(tmp / "real"), std::vector<std::string>{"out.csv"});
       }},
      {"pipe",
       [](const TTempFolder& tmp) { ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0); },
       "fifo",
       [](const TTempFolder& tmp, const std::string& fifoRead) {
         EXPECT_TRUE(fifoRead.starts_with(kCsvStart));
         EXPECT_NE(fifoRead.find("file number 199 with a longish name.txt"), std::string::npos);
         EXPECT_TRUE(fs::is_fifo(tmp / "fifo"));
       }},
      {"standard output",
       [](const TTempFolder& tmp) { std::ofstream(tmp / "stdout.txt") << "before\n"; },
       "/dev/stdout",
       [](const TTempFolder& tmp, const std::string&) {
         const std::string out = Read(tmp / "stdout.txt");
         EXPECT_TRUE(out.starts_with("before\n" + kCsvStart)) << out.substr(0, 40);
         EXPECT_NE(out.find("file number 199 with a longish name.txt"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder tmp;
    MakeData(tmp);
    c.setup(tmp);
    std::string fifoRead;
    std::thread reader;
    if (c.name == "pipe")
      reader = std::thread([&] {
        std::ifstream in(tmp / "fifo", std::ios::binary);
        fifoRead.assign(std::istreambuf_iterator<char>(in), {});
      });
    const std::string output = c.output.starts_with("/") ? c.output : tmp / c.output;
    TQuorvel run(tmp, {tmp / "data", "--export=" + output}, tmp / "stdout.txt");
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    if (reader.joinable()) reader.join();
    EXPECT_EQ(run.Stderr(), "");
    c.check(tmp, fifoRead);
  }
}

// A disk that fills up half-way: the run fails with the reason, the older export is as
// it was, and nothing else is left on the disk.
TEST(OutputFiles, FullDiskKeepsTheOlderFile) {
  QV_REQUIRE_ROOT("mounting a small file system");
  TTempFolder tmp;
  MakeData(tmp);
  tmp.Dir("full");
  ASSERT_EQ(::mount("tmpfs", (tmp / "full").c_str(), "tmpfs", 0, "size=8k"), 0) << std::strerror(errno);
  struct Unmount {
    std::string Path;
    ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
  } unmount{tmp / "full"};
  std::ofstream(tmp / "full/out.csv") << "older export";

  TQuorvel run(tmp, {tmp / "data", "--export=" + tmp / "full/out.csv"}, tmp / "stdout.txt");
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Stderr(), "quorvel: --export: Could not write " + tmp / "full/out.csv" + ": " +
                              std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(Read(tmp / "full/out.csv"), "older export");
  EXPECT_EQ(Entries(tmp / "full"), std::vector<std::string>{"out.csv"});
}

// Ctrl-C while a large export is being written ends the program at once; what it was
// writing must vanish with it.
TEST(OutputFiles, InterruptedExportLeavesNothingHalfWritten) {
  TTempFolder tmp;
  tmp.Dir("in");
  tmp.Dir("out");
  {
    // An imported listing: quicker to make than as many real files.
    std::ofstream csv(tmp / "in/big.csv", std::ios::binary);
    csv << kCsvStart << "文件名称,大小  ,分配       ,修改时间,属性,文件,文件夹\r\n";
    csv << "\"C:\\\",0,0,2024/03/05 14:07:09,16,0,0\r\n";
    for (int d = 0; d < 300; ++d) {
      csv << "\"C:\\folder " << d << "\\\",0,0,2024/03/05 14:07:09,16,0,0\r\n";
      for (int f = 0; f < 1000; ++f)
        csv << "\"C:\\folder " << d << "\\file " << f << ".dat\",1000,4096,2024/03/04 09:59:58,32,0,0\r\n";
    }
  }
  std::ofstream(tmp / "out/out.csv") << "older export";

  TQuorvel run(tmp, {tmp / "in/big.csv", "--export=" + tmp / "out/out.csv"}, tmp / "stdout.txt");
  ASSERT_GT(run.Pid(), 0);
  // Interrupted once it holds a file open in the output's folder, i.e. while writing.
  const std::string fdFolder = "/proc/" + std::to_string(run.Pid()) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    std::error_code listed, read;
    for (const auto& e : fs::directory_iterator(fdFolder, listed))
      if (fs::read_symlink(e.path(), read).string().starts_with(tmp / "out/")) writing = true;
    if (listed) break;  // the program has ended
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(writing) << run.Stderr();
  ::kill(run.Pid(), SIGINT);
  EXPECT_EQ(run.Wait(), -SIGINT) << run.Stderr();
  EXPECT_EQ(Read(tmp / "out/out.csv"), "older export");
  EXPECT_EQ(Entries(tmp / "out"), std::vector<std::string>{"out.csv"});
}
