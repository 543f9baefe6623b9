// Folders a headless walk could not read: the run still writes what it was asked for and
// exits 0, and says on standard error, in one line, how many folders are missing and
// which.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/needs_root.h"
#include "support/ntfs_images.h"
#include "support/temp_folder.h"

using ntfs_images::RunCapture;
using ntfs_images::ShellQuote;

TEST(HeadlessUnreadableFolders, AreCountedAndNamedOnStandardErrorAndTheExportIsWritten) {
  TTempFolder t;
  t.Dir("tree");
  t.File("tree/readable.txt", 10);
  for (const char* d : {"tree/no1", "tree/sub", "tree/sub/no2", "tree/sub/no3"}) t.Dir(d);
  t.File("tree/no1/hidden.txt", 1000);
  for (const char* d : {"tree/no1", "tree/sub/no2", "tree/sub/no3"}) ASSERT_EQ(chmod((t / d).c_str(), 0), 0);
  t.Dir("out", 0777);

  // Root reads every folder; without the two capabilities that allow it, it cannot.
  std::string prefix;
  if (geteuid() == 0) {
    QV_SKIP_UNLESS(ntfs_images::HaveTool("setpriv"), "setpriv is needed to run without read override as root");
    prefix = "setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search ";
  }
  int status = -1;
  RunCapture(prefix + ShellQuote(QV_QUORVEL) + " " + ShellQuote("--export=" + t / "out/all.csv") + " " +
                 ShellQuote("--configfolder=" + t / "config") + " " + ShellQuote(t / "tree") + " 2>" +
                 ShellQuote(t / "stderr.txt"),
             &status);
  std::ifstream err(t / "stderr.txt");
  const std::string stderrText(std::istreambuf_iterator<char>(err), {});
  EXPECT_EQ(status, 0) << stderrText;

  ASSERT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
  const std::string head = "quorvel: 3 folders could not be read: ";
  EXPECT_EQ(stderrText.rfind(head, 0), 0u) << stderrText;
  for (const char* d : {"tree/no1", "tree/sub/no2", "tree/sub/no3"})
    EXPECT_NE(stderrText.find(t / d), std::string::npos) << d << ": " << stderrText;

  std::ifstream csv(t / "out/all.csv");
  const std::string rows(std::istreambuf_iterator<char>(csv), {});
  EXPECT_NE(rows.find("readable.txt"), std::string::npos);
  EXPECT_NE(rows.find("no2/"), std::string::npos);  // still there, as an empty folder
  EXPECT_EQ(rows.find("hidden.txt"), std::string::npos);
}
