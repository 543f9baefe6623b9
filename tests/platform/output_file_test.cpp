#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(OutputFile, NameAppearsOnlyWhenComplete) {
  TTempFolder t;
  const std::string name = t / "out.csv";
  {
    TOutputFile f(name, 16);  // a small buffer: lines larger than it are written through
    f.Write("first line\r\n");
    f.Write(std::string(100, 'x'));
    EXPECT_FALSE(fs::exists(name));
    f.Commit();
  }
  EXPECT_EQ(Read(name), "first line\r\n" + std::string(100, 'x'));
  EXPECT_FALSE(fs::exists(name + ".part"));

  // An export that fails half-way leaves the older file as it was, and nothing else.
  ::chmod(name.c_str(), 0600);
  {
    TOutputFile f(name);
    f.Write("half");
  }
  EXPECT_EQ(Read(name), "first line\r\n" + std::string(100, 'x'));
  EXPECT_FALSE(fs::exists(name + ".part"));

  {
    TOutputFile f(name);
    f.Write("new");
    f.Commit();
  }
  EXPECT_EQ(Read(name), "new");
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the replacement keeps the old permissions
}

TEST(OutputFile, FailuresNameTheFileAndTheReason) {
  TTempFolder t;
  try {
    TOutputFile f("/dev/full");
    f.Write("data");
    f.Commit();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Could not write /dev/full: " + std::string(std::strerror(ENOSPC)));
  }
  t.Dir("folder");
  EXPECT_THROW(TOutputFile(t / "folder"), std::runtime_error);
  EXPECT_THROW(TOutputFile(t / "missing/out.csv"), std::runtime_error);
}
