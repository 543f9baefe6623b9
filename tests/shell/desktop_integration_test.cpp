#include "shell/desktop_integration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_folder.h"
#include "support/read_all.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every file and folder below `root` with its contents: the state to compare.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::recursive_directory_iterator(root))
    state[e.path().string()] = e.is_regular_file() ? ReadAll(e.path().string()) : std::string("<folder>");
  return state;
}

// A private data and configuration folder, and database tools that do nothing, so that
// what is compared is only what the integration itself wrote.
struct TPlaces {
  TTempFolder tmp;
  TIntegrationPlaces places;
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  TPlaces() {
    tmp.Dir("data");
    tmp.Dir("config");
    tmp.Dir("bin");
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
      Write(tmp / ("bin/" + std::string(tool)), "#!/bin/sh\nexit 0\n");
      chmod((tmp / ("bin/" + std::string(tool))).c_str(), 0755);
    }
    setenv("PATH", (tmp / "bin:" + oldPath).c_str(), 1);
    places.DataHome = tmp / "data";
    places.ConfigHome = tmp / "config";
  }
  ~TPlaces() { setenv("PATH", oldPath.c_str(), 1); }
};

}  // namespace

TEST(DesktopIntegration, InstallNamesTheRunningProgramAndKeepsTheUsersCaption) {
  TPlaces p;
  std::string error;
  ASSERT_TRUE(InstallDesktopIntegration("/opt/old place/quorvel", p.places, error)) << error;
  const std::string entry = p.places.DataHome + "/applications/quorvel.desktop";
  EXPECT_NE(ReadAll(entry).find("Exec=\"/opt/old place/quorvel\" %f\n"), std::string::npos) << ReadAll(entry);
  EXPECT_NE(ReadAll(entry).find("application/x-quorvel-mft;"), std::string::npos);
  EXPECT_NE(ReadAll(p.places.DataHome + "/mime/packages/quorvel-mft.xml").find("<glob pattern=\"*.mft\"/>"),
            std::string::npos);
  const std::string script = p.places.DataHome + "/nautilus/scripts/Quorvel";
  struct stat st {};
  ASSERT_EQ(stat(script.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_NE(ReadAll(p.places.ConfigHome + "/mimeapps.list").find("application/x-quorvel-mft=quorvel.desktop"),
            std::string::npos);

  // The user renames the entry; the program moves; the next start keeps the name and
  // points everything at the new place.
  std::string text = ReadAll(entry);
  text.replace(text.find("Name=Quorvel"), 12, "Name=Disk usage");
  Write(entry, text);
  ASSERT_TRUE(InstallDesktopIntegration("/usr/bin/quorvel", p.places, error)) << error;
  EXPECT_NE(ReadAll(entry).find("Name=Disk usage\n"), std::string::npos);
  EXPECT_NE(ReadAll(entry).find("Exec=\"/usr/bin/quorvel\" %f\n"), std::string::npos);
  EXPECT_EQ(ReadAll(entry).find("old place"), std::string::npos);
  EXPECT_NE(ReadAll(script).find("'/usr/bin/quorvel' \"$f\""), std::string::npos);
  EXPECT_NE(ReadAll(p.places.DataHome + "/kio/servicemenus/quorvel.desktop").find("Exec=\"/usr/bin/quorvel\" %f"),
            std::string::npos);
}

TEST(DesktopIntegration, RemovalLeavesTheFoldersAsTheyWereAndOtherProgramsAssociations) {
  TPlaces p;
  // Before: another program's default for the dump type and for text, and a script of
  // the user's own that happens to share our script's name.
  Write(p.places.ConfigHome + "/mimeapps.list",
        "[Default Applications]\napplication/x-quorvel-mft=other-viewer.desktop\ntext/plain=editor.desktop\n");
  Write(p.places.DataHome + "/nautilus/scripts/Quorvel", "#!/bin/sh\necho mine\n");
  const auto dataBefore = Snapshot(p.places.DataHome);
  const auto configBefore = Snapshot(p.places.ConfigHome);

  std::string error;
  ASSERT_TRUE(InstallDesktopIntegration("/usr/bin/quorvel", p.places, error)) << error;
  EXPECT_EQ(ReadAll(p.places.ConfigHome + "/mimeapps.list"), configBefore.begin()->second) << "the user's default stays";
  EXPECT_EQ(ReadAll(p.places.DataHome + "/nautilus/scripts/Quorvel"), "#!/bin/sh\necho mine\n");
  ASSERT_TRUE(RemoveDesktopIntegration(p.places, error)) << error;
  EXPECT_EQ(Snapshot(p.places.DataHome), dataBefore);
  EXPECT_EQ(Snapshot(p.places.ConfigHome), configBefore);

  // Where we were the default, only our line goes.
  Write(p.places.ConfigHome + "/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
  ASSERT_TRUE(InstallDesktopIntegration("/usr/bin/quorvel", p.places, error)) << error;
  EXPECT_NE(ReadAll(p.places.ConfigHome + "/mimeapps.list").find("x-quorvel-mft=quorvel.desktop"), std::string::npos);
  ASSERT_TRUE(RemoveDesktopIntegration(p.places, error)) << error;
  EXPECT_EQ(ReadAll(p.places.ConfigHome + "/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop\n");
}
