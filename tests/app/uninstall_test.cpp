// -uninstall as a person runs it: the desktop entries of the program go, nothing else
// does, and no window opens. The run is given a home and data folders of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/quorvel_program.h"
#include "support/temp_folder.h"

namespace {

void Write(const std::string& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
  if (executable) chmod(path.c_str(), 0755);
}

}  // namespace

TEST(Uninstall, RemovesOnlyTheProgramsOwnEntriesAndEnds) {
  TTempFolder tmp;
  const std::string data = tmp / "home/.local/share";
  const std::string config = tmp / "home/.config";
  // What an earlier start wrote, beside files of others.
  Write(data + "/applications/quorvel.desktop", "[Desktop Entry]\nName=Quorvel\nX-Quorvel-Integration=true\n");
  Write(data + "/mime/packages/quorvel-mft.xml", "<!-- quorvel-integration -->\n");
  Write(data + "/nautilus/scripts/Quorvel", "#!/bin/sh\n# quorvel-integration\n", true);
  Write(data + "/applications/other.desktop", "[Desktop Entry]\nName=Other\n");
  Write(config + "/mimeapps.list",
        "[Default Applications]\napplication/x-quorvel-mft=quorvel.desktop\ntext/plain=other.desktop\n");
  // The databases' tools do nothing here.
  Write(tmp / "bin/update-mime-database", "#!/bin/sh\nexit 0\n", true);
  Write(tmp / "bin/update-desktop-database", "#!/bin/sh\nexit 0\n", true);
  tmp.Dir("config");

  const TProgramRun r = RunQuorvel(tmp, {"-uninstall"},
                                   "HOME=" + tmp / "home" + " XDG_DATA_HOME=" + data + " XDG_CONFIG_HOME=" + config +
                                       " PATH=" + tmp / "bin" + ":/usr/bin:/bin");
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  EXPECT_FALSE(std::filesystem::exists(data + "/applications/quorvel.desktop"));
  EXPECT_FALSE(std::filesystem::exists(data + "/mime"));
  EXPECT_FALSE(std::filesystem::exists(data + "/nautilus"));
  EXPECT_TRUE(std::filesystem::exists(data + "/applications/other.desktop"));
  std::ifstream in(config + "/mimeapps.list");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "[Default Applications]\ntext/plain=other.desktop\n");
}
