/*
 * Tests the debug log that InitDebugLog switches on. It stays off for any value but exactly "1".
 * Each line is stamped with date and time, and a run writes one file. Lines from several threads
 * stay whole, and a missing or blocked folder is handled without failing. Each test points
 * XDG_STATE_HOME at a folder of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/debugutils.h"

namespace fs = std::filesystem;

namespace {

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id, so concurrent runs of the suite neither share this folder nor delete
    // each other's.
    dir = fs::temp_directory_path() / ("qvlog-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    // Switches logging off before the folder goes, so the next test starts with an empty
    // DebugLogFilePath.
    InitDebugLog("0");
    fs::remove_all(dir);
  }
  std::vector<std::string> Lines() const {
    std::ifstream f(DebugLogFilePath());
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
  }
  fs::path dir;
};

TEST_F(DebugLog, OffUnlessTheOptionIsExactlyOne) {
  // Values close to "1", including "1" with a trailing space, must all leave logging off.
  for (const char* value : {"", "0", "yes", "true", "1 "}) {
    InitDebugLog(value);
    LogLine("nothing");
    EXPECT_FALSE(fs::exists(dir / "Quorvel3")) << "debug=" << value;
    EXPECT_EQ(DebugLogFilePath(), "");
  }
}

TEST_F(DebugLog, WritesTimestampedLinesIntoOneFilePerRun) {
  InitDebugLog("1");
  LogLine("Creating Mutex");
  LogLine(u"NTFS 全高程", 0);
  const std::string path = DebugLogFilePath();
  EXPECT_TRUE(std::regex_match(
      path, std::regex(dir.string() + "/Quorvel3/DebugLogs/quorvellog[0-9]{14}\\.log")));
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("[0-9]{8} [0-9]{6} L0 Creating Mutex")));
  // The "YYYYMMDD HHMMSS " prefix is 8 + 1 + 6 + 1 = 16 characters, so substr(16) starts at the
  // level.
  EXPECT_EQ(lines[1].substr(16), "L0 NTFS 全高程");
}

TEST_F(DebugLog, LinesFromSeveralThreadsStayWhole) {
  InitDebugLog("1");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i)
        LogLine("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(100, 'x'));
    });
  for (auto& th : threads) th.join();
  const auto lines = Lines();
  // 4 threads × 200 lines = 800; a torn write would change the count or break the pattern.
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& l : lines)
    EXPECT_TRUE(std::regex_match(l, std::regex("[0-9]{8} [0-9]{6} L0 thread [0-3] line [0-9]+ x{100}"))) << l;
}

TEST_F(DebugLog, ARemovedFileAndFolderAreMadeAgain) {
  InitDebugLog("1");
  LogLine("first");
  // The next LogLine must create the folder and file again, so only the second line is in the new
  // file.
  fs::remove_all(dir / "Quorvel3");
  LogLine("second");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("L0 second"), std::string::npos);
}

TEST_F(DebugLog, AnUnwritableFolderIsSkippedQuietly) {
  fs::path blocker = dir / "file";
  std::ofstream(blocker) << "x";
  setenv("XDG_STATE_HOME", blocker.c_str(), 1);  // a file where the folder should go
  InitDebugLog("1");
  LogLine("lost");  // must neither throw nor crash
  // Nothing can be created below a regular file.
  EXPECT_FALSE(fs::exists(blocker / "Quorvel3"));
}

}  // namespace
