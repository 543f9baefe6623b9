// Raised rights: which device the test opens and the `runningas` shortcut; a restart
// hands the options and the target on to the new process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/elevation.h"
#include "platform/process_start.h"
#include "support/temp_folder.h"

namespace {

TDriveMount Drive(std::string point, std::string source, bool ntfs, TDriveMountKind kind = TDriveMountKind::Local) {
  TDriveMount d;
  d.MountPoint = std::move(point);
  d.Source = std::move(source);
  d.NtfsType = ntfs;
  d.Kind = kind;
  return d;
}

}  // namespace

TEST(Elevation, TheTestOpensTheFirstNtfsDeviceElseTheFirstBlockDevice) {
  const std::vector<TDriveMount> mixed = {
      Drive("/", "/dev/sda2", false),
      Drive("/mnt/nas", "nas:/export", false, TDriveMountKind::Network),
      Drive("/mnt/img", "/home/u/x.img", true),  // an image file behind fuse: no device
      Drive("/mnt/win", "/dev/sdb1", true),
      Drive("/mnt/win2", "/dev/sdc1", true),
  };
  EXPECT_EQ(ElevationTestDevice(mixed), "/dev/sdb1");
  EXPECT_EQ(ElevationTestDevice({mixed[0], mixed[1]}), "/dev/sda2");
  EXPECT_EQ(ElevationTestDevice({mixed[1]}), "");

  struct Case {
    bool checkRunningAs;
    std::string runningAs;
    std::vector<TDriveMount> drives;
    bool opens;
    bool want;
  };
  const Case cases[] = {
      {true, "1", {}, false, true},             // started elevated: no test at all
      {false, "1", mixed, false, false},        // the source list asks without the shortcut
      {true, "yes", mixed, false, false},       // only exactly "1"
      {false, "", mixed, true, true},
      {false, "", {mixed[1]}, true, false},     // nothing to open
  };
  for (const Case& c : cases) {
    std::vector<std::string> opened;
    const bool got = IsElevatedWith(c.checkRunningAs, c.runningAs, c.drives, [&](const std::string& d) {
      opened.push_back(d);
      return c.opens;
    });
    EXPECT_EQ(got, c.want) << c.runningAs << " " << c.drives.size();
    EXPECT_LE(opened.size(), 1u);
  }
}

TEST(Elevation, RestartPassesOptionsAndTargetOn) {
  const std::vector<std::string> options = {"--admin=1", "--filter='My Documents'", "--runningas"};
  EXPECT_EQ(RestartArguments("/usr/bin/quorvel", "/data/My Data", options),
            (std::vector<std::string>{"/usr/bin/quorvel", "--admin=1", "--filter='My Documents'", "--runningas",
                                      "/data/My Data"}));
  EXPECT_EQ(RestartArguments("/usr/bin/quorvel", "", {}), std::vector<std::string>{"/usr/bin/quorvel"});
  // A target that looks like an option stays a target.
  EXPECT_EQ(RestartArguments("q", "-odd", {"--debug=1"}),
            (std::vector<std::string>{"q", "--debug=1", "--", "-odd"}));

  // The new process really starts, on its own, with exactly those arguments.
  TTempFolder tmp;
  const std::string script = tmp / "fake-quorvel";
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                           "mv \"$0.args.tmp\" \"$0.args\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_TRUE(StartDetachedProcess(RestartArguments(script, "/data/My Data", options)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(script + ".args") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(script + ".args");
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"--admin=1", "--filter='My Documents'", "--runningas", "/data/My Data"}));
  EXPECT_FALSE(StartDetachedProcess({tmp / "not-there"}));
}
