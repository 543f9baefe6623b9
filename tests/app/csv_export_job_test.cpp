/*
 * Checks that the background CSV export job writes the same files as a direct export of the result
 * tree, for two sorts and for a selection of records. TTwoSources builds two stores and keeps
 * pointers to chosen records. Its Direct method produces reference files through TCsvExport on a
 * newly loaded TResultTree. RunJob runs the job on a TBackgroundTask, waits for it, and requires
 * that it ended with no error, no cancellation and 100 percent progress. Two further tests stop
 * the job before it does any work, and give it a path that cannot be created.
 */
#include "app/csv_export_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "export/csv_export.h"
#include "support/read_all.h"
#include "support/store_builder.h"
#include "support/temp_folder.h"
#include "support/read_all.h"

namespace {

// Two sources: a small tree with a file group, and a second root.
struct TTwoSources {
  TScanResults results;
  // Records the tests select by: grouped is reassigned on each pass of the loop below, so it ends
  // on f5 (size 600); other is the only file of the second store.
  PMFT_RECORD docs = nullptr, grouped = nullptr, other = nullptr;

  TTwoSources() {
    TStoreBuilder a(u"/home/me");
    docs = a.Folder(a.root, u"docs");
    // Builds f0 to f5 with sizes 100, 200, … 600 inside docs.
    for (int i = 0; i < 6; ++i) grouped = a.File(docs, u"f" + std::u16string(1, u'0' + i), 100 * (i + 1));
    a.File(a.root, u"top.txt", 7);
    a.Totals();
    TStoreBuilder b(u"/srv");
    other = b.File(b.root, u"there", 3);
    b.Totals();
    // Store order here fixes the order of the written files, which the tests compare index by
    // index.
    results.m.push_back(std::move(a.store));
    results.m.push_back(std::move(b.store));
    results.ds.resize(2);
  }

  // What the same export writes when run straight on a tree like the window's.
  std::vector<std::string> Direct(const TCsvExportRequest& request, const std::vector<TNodeId>& selection = {}) {
    TResultTree tree;
    // The sort is set before the tree is loaded, so the reference rows come out in the request's
    // order.
    tree.SetSort(request.Sort);
    tree.LoadTree(results.m);
    TTreeExportView view(tree);
    TCsvExport exporter(view, request.Options);
    exporter.SetDiskSizes(results.m, results.ds);
    return RunCsvExport(exporter, view, selection, request.FileName);
  }
};

// Returns the paths the job pushed into written. The checks after Wait mark the calling test
// failed but let it go on.
std::vector<std::string> RunJob(const TScanResults& results, const TCsvExportRequest& request) {
  std::vector<std::string> written;
  TBackgroundTask task;
  task.Start(CsvExportJob(results, request, written));
  task.Wait();
  EXPECT_TRUE(task.Error().empty()) << task.Error();
  EXPECT_FALSE(task.WasCancelled());
  EXPECT_EQ(task.Progress().Percent, 100);
  return written;
}

}  // namespace

TEST(CsvExportJob, WritesWhatTheExportWritesOnTheShownTree) {
  TTempFolder dir;
  TTwoSources s;
  // The two sorts differ in column and in flag, so a job that ignored request.Sort would not match
  // the direct rows.
  for (const TTreeSort sort : {TTreeSort{tcSize, true}, TTreeSort{tcFolder, false}}) {
    TCsvExportRequest request;
    request.Sort = sort;
    request.FileName = dir.Path() + "/job.csv";
    const std::vector<std::string> written = RunJob(s.results, request);
    ASSERT_EQ(written.size(), 2u);  // one file per source
    std::vector<std::string> jobText;
    for (const std::string& f : written) jobText.push_back(ReadAll(f));
    request.FileName = dir.Path() + "/direct.csv";
    const std::vector<std::string> direct = s.Direct(request);
    ASSERT_EQ(direct.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(jobText[i], ReadAll(direct[i]));
  }
}

TEST(CsvExportJob, ASelectionOfRecordsIsFoundInsideGroupsAndWrittenInOrder) {
  TTempFolder dir;
  TTwoSources s;
  TCsvExportRequest request;
  request.FileName = dir.Path() + "/sel.tsv";
  // The /srv file is listed before f5, which is against store order, so the position check below
  // shows that rows follow the selection.
  request.Selection = {{s.results.m[1].get(), s.other}, {s.results.m[0].get(), s.grouped}};
  ASSERT_EQ(RunJob(s.results, request), std::vector<std::string>{request.FileName});
  const std::string text = ReadAll(request.FileName);
  const size_t there = text.find("\"/srv/there.\"");
  const size_t f5 = text.find("\"/home/me/docs/f5.\"");
  ASSERT_NE(there, std::string::npos) << text;
  ASSERT_NE(f5, std::string::npos) << text;
  EXPECT_LT(there, f5);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // the header and two rows
}

TEST(CsvExportJob, ACancelledExportLeavesNoFile) {
  TTempFolder dir;
  auto numbered = [](std::u16string name, int i) {
    for (const char c : std::to_string(i)) name += static_cast<char16_t>(c);
    return name;
  };
  // 200 folders of 100 files each, 20,000 files, so the work has many rows still to write when it
  // is stopped.
  TStoreBuilder big(u"/big");
  for (int d = 0; d < 200; ++d) {
    PMFT_RECORD folder = big.Folder(big.root, numbered(u"d", d));
    for (int f = 0; f < 100; ++f) big.File(folder, numbered(u"file", f), 1);
  }
  big.Totals();
  TScanResults results;
  results.m.push_back(std::move(big.store));
  results.ds.resize(1);
  TCsvExportRequest request;
  request.FileName = dir.Path() + "/big.csv";
  std::vector<std::string> written;
  TBackgroundTask task;
  // The work waits until the request to stop has been made, so it stops on its way.
  std::atomic<bool> go{false};
  // The job is moved into the lambda, which spins until go is set; go is set only after Cancel, so
  // the stop request is already pending when the job starts.
  task.Start([&go, job = CsvExportJob(results, request, written)](TBackgroundTask& t) {
    while (!go) std::this_thread::yield();
    job(t);
  });
  task.Cancel();
  go = true;
  task.Wait();
  EXPECT_TRUE(task.WasCancelled());
  EXPECT_TRUE(task.Error().empty());
  EXPECT_FALSE(std::filesystem::exists(request.FileName));
  // The whole folder must be empty, so no partial or temporary file may be left either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(CsvExportJob, AFileThatCannotBeWrittenIsTheTasksError) {
  TTwoSources s;
  TCsvExportRequest request;
  request.FileName = "/proc/no-such-folder/x.csv";
  std::vector<std::string> written;
  TBackgroundTask task;
  task.Start(CsvExportJob(s.results, request, written));
  task.Wait();
  EXPECT_FALSE(task.WasCancelled());
  EXPECT_NE(task.Error().find("x.csv"), std::string::npos) << task.Error();
}
