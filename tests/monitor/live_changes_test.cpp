// Changes on disk applied to scanned results: removals found below the reporting
// source's root and marked with their subtrees, totals again after the refresh (also
// under a folders-only filter), other changes only asking for the refresh.
#include "monitor/live_changes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/name_codec.h"
#include "monitor/monitor_fixture.h"
#include "support/temp_folder.h"

namespace {

using namespace monitor_fixture;

TScanOutcome Scan(const std::vector<std::string>& folders) {
  TScanRequest request;
  for (const auto& f : folders) request.Sources.push_back({DT_FOLDER, NameFromBytes(f)});
  TScanEnvironment env;
  env.CanReadVolume = [](const std::string&) { return true; };
  TScanOrchestrator scan;
  scan.Start(request, env);
  for (int i = 0; i < 3000 && !scan.Poll().Finished; ++i) scan.WaitForNews(10);
  EXPECT_TRUE(scan.Poll().Finished);
  return scan.Finish();
}

// A monitor on each source of the results, as the window keeps them.
struct TWatchedResults {
  TScanResults results;
  std::vector<std::unique_ptr<TFolderMon>> monitors;
  std::vector<std::unique_ptr<TDelivery>> deliveries;
  std::vector<TNodeId> deleted;
  bool refreshDue = false;
  bool applyNewAndChanged = false;
  bool entriesAdded = false;

  // The workers stop before the deliveries they signal go.
  ~TWatchedResults() {
    for (auto& mon : monitors) mon->Deactivate();
  }

  void Watch() {
    for (size_t i = 0; i < results.m.size(); ++i) {
      auto mon = std::make_unique<TFolderMon>();
      auto d = std::make_unique<TDelivery>(*mon);
      mon->OnFolderChange = [this, i, dd = d.get()](TFolderMon&, const TFolderItemInfo& item) {
        dd->Got.push_back(item);
        const TLiveEffect effect = ApplyLiveChange(results, i, item, deleted, applyNewAndChanged);
        refreshDue |= effect != TLiveEffect::None;
        entriesAdded |= effect == TLiveEffect::Entries;
      };
      mon->SetFolder(WatchedFolderOf(results, i));
      mon->SetMonitoredChanges(kResultChangeTypes);
      mon->Activate();
      ASSERT_TRUE(WaitFor([&] { return mon->AllFoldersTried(); }));
      monitors.push_back(std::move(mon));
      deliveries.push_back(std::move(d));
    }
  }
  TMFT_RECORD* Find(size_t slot, const std::string& rel) {
    TNodeId n = results.Tree.FindNodeByPath(results.Tree.RootNodeOf(results.m[slot].get()), NameFromBytes(rel));
    return n == kNoNode ? nullptr : results.Tree.Data(n).Record;
  }
  uint64_t Total(size_t slot) const { return results.m[slot]->MFTRoot->SubFoldersTotSize(); }
};

// Removing a file, a folder with contents and a file whose name is not UTF-8 marks them
// (the folder's contents too); the totals follow after the refresh, not before.
TEST(LiveChangesTest, RemovalsAreMarkedAndReTotalled) {
  TTempFolder t;
  t.Dir("keep");
  t.File("keep/k", 1000);
  t.File("lone", 200);
  t.Dir("tree");
  t.Dir("tree/sub");
  t.File("tree/a", 30);
  t.File("tree/sub/b", 40);
  const std::string odd = "keep/odd\xff\xfe";
  t.File(odd, 5);
  TWatchedResults w;
  ASSERT_TRUE(w.results.Load(Scan({t.Path()}), {}));
  ASSERT_EQ(w.Total(0), 1275u);
  w.Watch();

  ASSERT_EQ(unlink((t / "lone").c_str()), 0);
  ASSERT_EQ(unlink((t / odd).c_str()), 0);
  ASSERT_EQ(system(("rm -r '" + (t / "tree") + "'").c_str()), 0);
  TDelivery& d = *w.deliveries[0];
  ASSERT_TRUE(d.Until([&] { return d.Has(faRemoved, "tree") && d.Has(faRemoved, odd) && d.Has(faRemoved, "lone"); }))
      << d.Text();
  EXPECT_TRUE(w.refreshDue);
  for (const char* gone : {"lone", "tree", "tree/a", "tree/sub", "tree/sub/b"})
    EXPECT_TRUE(w.Find(0, gone) && w.Find(0, gone)->Deleted) << gone;
  EXPECT_TRUE(w.Find(0, odd)->Deleted);
  EXPECT_FALSE(w.Find(0, "keep/k")->Deleted);
  // Each entry is listed once, however many removals named it.
  EXPECT_EQ(w.deleted.size(), 6u);
  EXPECT_EQ(w.Total(0), 1275u) << "totals wait for the refresh";

  RefreshTotals(w.results, {});
  EXPECT_EQ(w.Total(0), 1000u);
  EXPECT_EQ(w.results.m[0]->MFTRoot->SubFoldersNumFiles(), 1u);
  EXPECT_EQ(w.results.m[0]->MFTRoot->SubFoldersNumDirs(), 1u);
  EXPECT_EQ(w.results.ds[0].usedspace, w.results.m[0]->MFTRoot->SubFoldersTotSizeAlloc());
  EXPECT_EQ(w.Find(0, "keep")->SubFoldersTotSize(), 1000u);
}

// New, grown and renamed entries only ask for the refresh; nothing is marked, no figure
// changes, and an entry moved away from the tree counts as removed.
TEST(LiveChangesTest, OtherChangesOnlyAskForTheRefresh) {
  TTempFolder t;
  TTempFolder trash;
  t.Dir("a");
  t.Dir("b");
  t.File("a/moved", 10);
  t.File("grows", 10);
  t.File("to-trash", 7);
  TWatchedResults w;
  ASSERT_TRUE(w.results.Load(Scan({t.Path()}), {}));
  w.Watch();
  TDelivery& d = *w.deliveries[0];

  t.File("new", 50);
  t.File("grows", 500);
  ASSERT_EQ(rename((t / "a/moved").c_str(), (t / "b/moved").c_str()), 0);
  ASSERT_TRUE(d.Until([&] { return d.Has(faRenamedNew, "b/moved"); })) << d.Text();
  EXPECT_TRUE(w.refreshDue);
  EXPECT_TRUE(w.deleted.empty());
  RefreshTotals(w.results, {});
  EXPECT_EQ(w.Total(0), 27u);

  w.refreshDue = false;
  ASSERT_EQ(rename((t / "to-trash").c_str(), (trash / "to-trash").c_str()), 0);
  ASSERT_TRUE(d.Until([&] { return d.Has(faRemoved, "to-trash"); })) << d.Text();
  EXPECT_TRUE(w.refreshDue);
  EXPECT_TRUE(w.Find(0, "to-trash")->Deleted);

  // A removal of something the results never held changes nothing.
  std::vector<TNodeId> none;
  EXPECT_FALSE(ApplyFolderChange(w.results, 0, {u"never-there", faRemoved}, none));
  EXPECT_FALSE(ApplyFolderChange(w.results, 0, {u"  ", faRemoved}, none));
  EXPECT_FALSE(ApplyFolderChange(w.results, 0, {u"to-trash", faRemoved}, none)) << "marked already";
  EXPECT_TRUE(none.empty());
}

// With new and changed files applied: a new file appears in its folder in name order, a
// grown file counts its new size, a file moved between folders leaves the old one, and a
// name that is not UTF-8 arrives intact; the totals follow once the results are reloaded.
TEST(LiveChangesTest, NewAndChangedFilesAreAppliedWhenAsked) {
  TTempFolder t;
  t.Dir("a");
  t.Dir("b");
  t.File("a/m", 5);
  t.File("a/x", 10);
  t.File("a/z", 5);
  t.File("grows", 10);
  TWatchedResults w;
  w.applyNewAndChanged = true;
  ASSERT_TRUE(w.results.Load(Scan({t.Path()}), {}));
  w.Watch();
  TDelivery& d = *w.deliveries[0];

  const std::string odd = "b/odd\xff";
  t.File("a/n", 50);
  t.File("grows", 500);
  t.File(odd, 7);
  ASSERT_EQ(rename((t / "a/x").c_str(), (t / "b/x").c_str()), 0);
  ASSERT_TRUE(d.Until([&] { return d.Has(faRenamedNew, "b/x") && d.Has(faNew, odd) && w.Find(0, "grows")->FileSize == 500; }))
      << d.Text();
  EXPECT_TRUE(w.entriesAdded);
  EXPECT_TRUE(w.Find(0, "a/x")->Deleted);
  EXPECT_EQ(w.Total(0), 30u) << "totals wait for the refresh";

  w.results.Reload();
  RefreshTotals(w.results, {});
  ASSERT_TRUE(w.Find(0, "a/n"));
  EXPECT_EQ(w.Find(0, "a/n")->FileSize, 50u);
  ASSERT_TRUE(w.Find(0, "b/x"));
  ASSERT_TRUE(w.Find(0, odd));
  EXPECT_EQ(w.Find(0, "a")->SubFoldersTotSize(), 60u);
  EXPECT_EQ(w.Find(0, "b")->SubFoldersTotSize(), 17u);
  EXPECT_EQ(w.Total(0), 577u);
  EXPECT_EQ(w.results.m[0]->MFTRoot->SubFoldersNumFiles(), 6);

  // By name, the new file sits between its neighbours.
  w.results.Tree.SetSort({tcFolder, false});
  const TNodeId a = w.results.Tree.FindNodeByPath(w.results.Tree.RootNodeOf(w.results.m[0].get()), u"a");
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < w.results.Tree.ChildCount(a); ++i) {
    const TMFT_RECORD* r = w.results.Tree.Data(w.results.Tree.Child(a, i)).Record;
    names.emplace_back(r->Filename, NameLength(*r));
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"m", u"n", u"z"}));

  // A change that leaves a file as it was, or concerns a folder, changes nothing.
  std::vector<TNodeId> none;
  EXPECT_EQ(ApplyLiveChange(w.results, 0, {u"a/n", faModified}, none, true), TLiveEffect::None);
  EXPECT_EQ(ApplyLiveChange(w.results, 0, {u"b", faModified}, none, true), TLiveEffect::None);
  EXPECT_EQ(ApplyLiveChange(w.results, 0, {u"gone-again", faNew}, none, true), TLiveEffect::None);

  // A file that comes and goes before the results are reloaded never shows.
  t.File("brief", 1000);
  EXPECT_EQ(ApplyLiveChange(w.results, 0, {u"brief", faNew}, none, true), TLiveEffect::Entries);
  ASSERT_EQ(unlink((t / "brief").c_str()), 0);
  EXPECT_EQ(ApplyLiveChange(w.results, 0, {u"brief", faRemoved}, none, true), TLiveEffect::Totals);
  w.results.Reload();
  RefreshTotals(w.results, {});
  EXPECT_EQ(w.Find(0, "brief"), nullptr);
  EXPECT_EQ(w.Total(0), 577u);
}

// Two sources that hold the same relative path: the removal reported by the second
// source's monitor marks the second source's entry, never the first's.
TEST(LiveChangesTest, TheReportingSourceIsSearched) {
  TTempFolder one;
  TTempFolder two;
  for (TTempFolder* f : {&one, &two}) {
    f->Dir("x");
    f->File("x/same", 100);
  }
  TWatchedResults w;
  ASSERT_TRUE(w.results.Load(Scan({one.Path(), two.Path()}), {}));
  ASSERT_EQ(w.results.m.size(), 2u);
  w.Watch();
  ASSERT_EQ(unlink((two / "x/same").c_str()), 0);
  TDelivery& d = *w.deliveries[1];
  ASSERT_TRUE(d.Until([&] { return d.Has(faRemoved, "x/same"); })) << d.Text();
  EXPECT_FALSE(w.Find(0, "x/same")->Deleted);
  EXPECT_TRUE(w.Find(1, "x/same")->Deleted);
  RefreshTotals(w.results, {});
  EXPECT_EQ(w.Total(0), 100u);
  EXPECT_EQ(w.Total(1), 0u);
}

// Under a folders-only filter the files are hidden but the folders show their full
// sizes; a refresh keeps those sizes, and a removed folder's size leaves its parents
// although its hidden files were never marked.
TEST(LiveChangesTest, FoldersOnlyFilterKeepsFolderSizesOnRefresh) {
  TTempFolder t;
  t.Dir("p");
  t.Dir("p/gone");
  t.Dir("p/stays");
  t.File("p/gone/f", 300);
  t.File("p/stays/g", 20);
  TWatchedResults w;
  const TScanFilter foldersOnly{u"=folders", u"", false};
  TScanOutcome scanned = Scan({t.Path()});
  ASSERT_TRUE(w.results.Load(std::move(scanned), {}));
  w.results.ApplyFilter(foldersOnly);
  ASSERT_EQ(w.Find(0, "p")->SubFoldersTotSize(), 320u);
  w.Watch();

  RefreshTotals(w.results, foldersOnly);
  EXPECT_EQ(w.Find(0, "p")->SubFoldersTotSize(), 320u) << "the hidden files still count";

  ASSERT_EQ(system(("rm -r '" + (t / "p/gone") + "'").c_str()), 0);
  TDelivery& d = *w.deliveries[0];
  ASSERT_TRUE(d.Until([&] { return d.Has(faRemoved, "p/gone"); })) << d.Text();
  ASSERT_TRUE(w.Find(0, "p/gone")->Deleted);
  RefreshTotals(w.results, foldersOnly);
  EXPECT_EQ(w.Find(0, "p")->SubFoldersTotSize(), 20u);
  EXPECT_EQ(w.Total(0), 20u);
}

TEST(LiveChangesTest, OnlyLocalFoldersAreWatched) {
  TTempFolder t;
  t.File("f", 1);
  TScanResults folder;
  ASSERT_TRUE(folder.Load(Scan({t.Path()}), {}));
  EXPECT_EQ(WatchedFolderOf(folder, 0), t.Path());
  EXPECT_EQ(WatchedFolderOf(folder, 1), "");

  TScanResults csv;
  TScanRequest request =
      TScanRequest::Of(DT_CSVFILE, NameFromBytes(std::string(QV_SOURCE_DIR) + "/tests/fixtures/csv/windows_drive.csv"));
  TScanEnvironment env;
  env.CanReadVolume = [](const std::string&) { return true; };
  TScanOrchestrator scan;
  scan.Start(request, env);
  for (int i = 0; i < 3000 && !scan.Poll().Finished; ++i) scan.WaitForNews(10);
  ASSERT_TRUE(csv.Load(scan.Finish(), {}));
  EXPECT_EQ(WatchedFolderOf(csv, 0), "");
}

}  // namespace
