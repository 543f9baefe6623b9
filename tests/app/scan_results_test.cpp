// The results object and the non-blocking scan, as a window uses them: start a scan, poll
// it from a timer, take the finished stores into the results, filter them again, start
// the next scan while the old results are shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/scan_results.h"
#include "base/name_codec.h"
#include "support/temp_folder.h"

namespace {

TScanEnvironment PlainEnvironment() {
  TScanEnvironment env;
  env.CanReadVolume = [](const std::string&) { return true; };
  return env;
}

std::string FixtureCsv() { return std::string(QV_SOURCE_DIR) + "/tests/fixtures/csv/windows_drive.csv"; }

// A scan blocked on a named pipe until the test lets it go on: the CSV import waits in
// open() for a writer, so the scan is certainly running in between.
class THeldSource {
 public:
  explicit THeldSource(const std::string& path) : FPath(path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); }
  ~THeldSource() { Release(); }
  // Opens the pipe for writing and closes it: the import reads nothing and ends. The open
  // never blocks; it fails until the scan's thread is waiting on the other end, which
  // on a busy machine may take a moment.
  void Release() {
    if (FReleased) return;
    FReleased = true;
    for (int tries = 0; tries < 3000; ++tries) {
      const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the scan never opened " << FPath;
  }

 private:
  std::string FPath;
  bool FReleased = false;
};

TScanOutcome PollUntilFinished(TScanOrchestrator& scan) {
  // What a window's timer does: look, and come back later; never wait inside.
  for (int i = 0; i < 2000 && !scan.Poll().Finished; ++i) scan.WaitForNews(10);
  EXPECT_TRUE(scan.Poll().Finished);
  return scan.Finish();
}

TEST(ScanResults, AScanOwnsItsStoresUntilFinishedAndNeverFreesOneBeingRead) {
  TTempFolder tmp;
  tmp.Dir("shown");
  tmp.File("shown/a.txt", 300);
  const std::string fifo = tmp / "held.csv";
  THeldSource held(fifo);

  TScanResults results;
  {
    TScanOrchestrator first;
    first.Start(TScanRequest::Of(DT_FOLDER, NameFromBytes(tmp / "shown")), PlainEnvironment());
    ASSERT_TRUE(results.Load(PollUntilFinished(first), {}));
  }
  ASSERT_TRUE(results.HasStores());

  TScanOrchestrator scan;
  scan.Start(TScanRequest::Of(DT_CSVFILE, NameFromBytes(fifo)), PlainEnvironment());
  EXPECT_TRUE(scan.Running());
  EXPECT_FALSE(scan.Poll().Finished) << "Poll answers at once while the source is still read";
  const TNTFS_FILES* running = scan.Stores().at(0).get();
  ASSERT_NE(running, nullptr);

  // F5 or a second scan while one runs is refused, and the running store stays.
  EXPECT_THROW(scan.Start(TScanRequest::Of(DT_FOLDER, NameFromBytes(tmp.Path())), PlainEnvironment()),
               std::logic_error);
  EXPECT_THROW(scan.CreateStores(TScanRequest::Of(DT_FOLDER, NameFromBytes(tmp.Path())), PlainEnvironment()),
               std::logic_error);
  EXPECT_EQ(scan.Stores().at(0).get(), running);
  // The results shown meanwhile are the window's own: filtering or clearing them does not
  // reach the running scan.
  results.ApplyFilter({u"*.none", u"", false});
  results.Clear();
  EXPECT_TRUE(results.Empty());
  EXPECT_TRUE(scan.Running());

  held.Release();
  TScanOutcome outcome = PollUntilFinished(scan);
  EXPECT_FALSE(scan.Running());
  EXPECT_TRUE(scan.Stores().empty()) << "the stores were handed over";
  ASSERT_EQ(outcome.m.size(), 1u);
  // An empty pipe is no exported file: the source failed, with its reason.
  ASSERT_EQ(outcome.Errors.size(), 1u);
  EXPECT_EQ(outcome.Errors[0].Source, NameFromBytes(fifo));
  // The orchestrator is ready for the next scan.
  scan.Start(TScanRequest::Of(DT_FOLDER, NameFromBytes(tmp / "shown")), PlainEnvironment());
  EXPECT_TRUE(results.Load(PollUntilFinished(scan), {}));
  EXPECT_EQ(results.m[0]->MFTRoot->SubFoldersTotSize(), 300u);
}

// The kind given with a source decides how it is read, never its name.
TEST(ScanResults, TheSourceKindDecidesNotTheName) {
  TTempFolder tmp;
  tmp.Dir("photos.csv");
  tmp.File("photos.csv/a.jpg", 700);
  std::filesystem::copy_file(FixtureCsv(), tmp / "export.dat");

  TScanRequest request;
  request.Sources = {{DT_FOLDER, NameFromBytes(tmp / "photos.csv")}, {DT_CSVFILE, NameFromBytes(tmp / "export.dat")}};
  TScanOrchestrator scan;
  TScanResults results;
  scan.Start(request, PlainEnvironment());
  ASSERT_TRUE(results.Load(scan.Run(), {}));
  ASSERT_TRUE(results.Errors.empty()) << results.Errors[0].Message;
  ASSERT_EQ(results.m.size(), 2u);
  EXPECT_FALSE(results.m[0]->WasCSVFile);
  EXPECT_EQ(results.m[0]->MFTRoot->SubFoldersTotSize(), 700u) << "a folder named like a CSV file is walked";
  EXPECT_TRUE(results.m[1]->WasCSVFile);
  EXPECT_EQ(results.m[1]->MFTRoot->SubFoldersTotSize(), 2250u) << "a CSV file of any name is imported";
  ASSERT_EQ(results.Sources.size(), 2u);
  EXPECT_EQ(results.Sources[1].Kind, DT_CSVFILE);
  EXPECT_EQ(results.Tree.TopLevelCount(), 2u);
  EXPECT_FALSE(results.FileTypes.ExtSizes.empty());
  // No store keeps a callback into the scan's threads, which are gone.
  for (const auto& s : results.m) EXPECT_FALSE(s->OnProgress);
}

TEST(ScanResults, ApplyFilterHidesAndShowsAgainWithTotalsTreeAndFileTypes) {
  TTempFolder tmp;
  tmp.Dir("docs");
  tmp.Dir("media");
  tmp.File("docs/a.txt", 100);
  tmp.File("docs/b.pdf", 2000);
  tmp.File("media/c.txt", 50);
  tmp.File("media/d.mp4", 9000);
  TScanOrchestrator scan;
  TScanResults results;
  scan.Start(TScanRequest::Of(DT_FOLDER, NameFromBytes(tmp.Path())), PlainEnvironment());
  ASSERT_TRUE(results.Load(scan.Run(), {{}, {tcSize, true}, nullptr}));
  const TMFT_RECORD* root = results.m[0]->MFTRoot;
  ASSERT_EQ(root->SubFoldersTotSize(), 11150u);
  const TNodeId top = results.Tree.RootNodeOf(results.m[0].get());

  struct TCase {
    TScanFilter filter;
    uint64_t total;
    size_t fileTypes;
  } cases[] = {
      {{u"*.txt", u"", false}, 150, 1},
      {{u"", u"*.mp4", false}, 2150, 2},
      {{u"=folders", u"", false}, 11150, 0},  // folders keep their full sizes, no files shown
      {{u"", u"", false}, 11150, 3},          // blank: everything visible again
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(NameToBytes(c.filter.FilterInclude + u" / " + c.filter.FilterExclude));
    // The record lists, sorted by the old totals, are sorted again after the filter.
    results.ListOrder.SortStoreLists(results.m, CompareBySize);
    results.ApplyFilter(c.filter);
    EXPECT_EQ(results.ListOrder.LastSortMethod, nullptr);
    EXPECT_EQ(root->SubFoldersTotSize(), c.total);
    EXPECT_EQ(results.FileTypes.ExtSizes.size(), c.fileTypes);
    EXPECT_EQ(results.Tree.Sort(), (TTreeSort{tcSize, true})) << "the tree keeps its order";
    ASSERT_EQ(results.Tree.RootNodeOf(results.m[0].get()), top);
    EXPECT_EQ(results.Tree.Data(top).Record, root);
  }
}

}  // namespace
