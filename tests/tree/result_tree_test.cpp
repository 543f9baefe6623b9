/*
 * Tests TResultTree, the node tree built over one or more stores made with TStoreBuilder: loading,
 * children made on first request, file-group nodes, sorting by each column, lookup by path and by
 * record, deletion marking and clearing. Each test adds its records, calls Totals so folder sizes
 * exist, moves the stores into a TNTFS_FILES_ARRAY and passes it to LoadTree. The array must stay
 * alive while the tree is used, because node data points at the stores' records. The helpers read
 * node names and find children, and since asking for children makes them, the helpers can add
 * nodes to the tree.
 */
#include "tree/result_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fold_table.h"
#include "support/store_builder.h"

namespace {

// Takes exactly NameLength characters from the record's Filename instead of reading up to a
// terminator.
std::u16string NameOf(const TResultTree& t, TNodeId n) {
  const TMFT_RECORD* r = t.Data(n).Record;
  return std::u16string(r->Filename, NameLength(*r));
}

// Names of a node's children in the tree's order; a group node shows as "[group]".
std::vector<std::u16string> ChildNames(TResultTree& t, TNodeId n) {
  // ChildCount and Child make the node's children when they were not made yet, so this call can
  // add nodes, as ChildrenAreMadeWhenFirstAskedFor counts.
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < t.ChildCount(n); ++i) {
    const TNodeId c = t.Child(n, i);
    names.push_back(t.Data(c).IsFileNode ? u"[group]" : NameOf(t, c));
  }
  return names;
}

// Moves the builder's store into a one-element array; from then on the test reaches the records
// only through the pointers the builder returned.
TNTFS_FILES_ARRAY One(TStoreBuilder& b) {
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(b.store));
  return m;
}

// Group nodes are skipped, so only a folder or file shown directly under `n` can match; kNoNode
// when none has the name.
TNodeId ChildNamed(TResultTree& t, TNodeId n, const std::u16string& name) {
  for (uint32_t i = 0; i < t.ChildCount(n); ++i) {
    const TNodeId c = t.Child(n, i);
    if (!t.Data(c).IsFileNode && NameOf(t, c) == name) return c;
  }
  return kNoNode;
}

}  // namespace

// Each case gives the file count, the minimum group size, whether grouping is on, and whether d
// should get a group: 4 files with minimum 4 are grouped, 3 are not, minimum 0 or grouping off
// never groups, and 0 files make no group even with minimum 1.
TEST(ResultTree, FileGroupsFollowTheMinimumGroupSize) {
  struct Case {
    int files, minGroup;
    bool enabled, grouped;
  } cases[] = {
      {4, 4, true, true},  {3, 4, true, false}, {4, 0, true, false},
      {4, 4, false, false}, {1, 1, true, true},  {0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.files << " files, minimum " << c.minGroup);
    TStoreBuilder b;
    PMFT_RECORD d = b.Folder(b.root, u"d");
    // The subfolder keeps one non-file child in d, which is the 1 in the expected child count.
    b.Folder(d, u"sub");
    // Files f0, f1 and so on get sizes 10+i, 4096 allocated and dates 45000+i, so the last file is
    // the newest.
    for (int i = 0; i < c.files; ++i)
      b.File(d, u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 10 + i, 4096, 45000 + i);
    b.Totals();
    TNTFS_FILES_ARRAY m = One(b);
    TResultTree t;
    t.FileNodeMinGroupSize = c.minGroup;
    t.FileNodesEnabled = c.enabled;
    ASSERT_TRUE(t.LoadTree(m));
    const TNodeId dn = ChildNamed(t, t.Child(kInvisibleRoot, 0), u"d");
    ASSERT_NE(dn, kNoNode);
    // For example, 4 grouped files give 1 + 1 = 2 children, and 3 ungrouped files give 1 + 3 = 4.
    const uint32_t expected = 1 + (c.grouped ? 1 : c.files);
    ASSERT_EQ(t.ChildCount(dn), expected);
    EXPECT_EQ(t.FileNodesTree().size(), c.grouped ? 1u : 0u);
    if (!c.grouped) continue;

    // The group node is d's child but has d's level, and its files sit two levels below d. Its
    // record is a separate non-folder record whose subfolder totals equal d's own-folder totals
    // and whose counts are d's files and its one subfolder.
    const TNodeId g = t.FileNodesTree()[0];
    const TreeNodeData& gd = t.Data(g);
    EXPECT_EQ(t.Parent(g), dn);
    EXPECT_EQ(gd.Level, t.Data(dn).Level);
    EXPECT_EQ(gd.ParentRecord, d);
    EXPECT_EQ(gd.ModifiedDate, 45000 + c.files - 1);  // the newest file
    const TMFT_RECORD& copy = *gd.Record;
    EXPECT_NE(&copy, d);
    EXPECT_FALSE(copy.IsFolder());
    EXPECT_EQ(copy.SubFoldersTotSize(), d->ThisFolderTotSize());
    EXPECT_EQ(copy.SubFoldersTotSizeAlloc(), d->ThisFolderTotSizeAlloc());
    EXPECT_EQ(copy.SubFoldersNumFiles(), c.files);
    EXPECT_EQ(copy.SubFoldersNumDirs(), 1);
    EXPECT_EQ(t.FullPath(g), u"/data/d");
    ASSERT_EQ(t.ChildCount(g), static_cast<uint32_t>(c.files));
    for (uint32_t i = 0; i < t.ChildCount(g); ++i) {
      EXPECT_EQ(t.Data(t.Child(g, i)).Level, t.Data(dn).Level + 2);
      EXPECT_EQ(t.Parent(t.Child(g, i)), g);
    }
  }
}

TEST(ResultTree, ChildrenAreMadeWhenFirstAskedFor) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  PMFT_RECORD e = b.Folder(d, u"e");
  b.File(e, u"x", 1);
  PMFT_RECORD hidden = b.File(d, u"hidden", 5);
  hidden->Filtered = true;
  // The filtered file is counted in the totals here (ignoreFilter), yet the tree still leaves it
  // out.
  b.Totals(false, true, false, /*ignoreFilter=*/true);
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));
  const TNodeId root = t.Child(kInvisibleRoot, 0);
  EXPECT_TRUE(t.ChildrenMade(root));  // a single source shows its root expanded
  const TNodeId dn = t.Child(root, 0);
  EXPECT_FALSE(t.ChildrenMade(dn));
  EXPECT_TRUE(t.HasChildren(dn));
  // Asking for d's children adds exactly one node, e.
  const size_t before = t.NodeCount();
  EXPECT_EQ(ChildNames(t, dn), std::vector<std::u16string>{u"e"});  // the filtered file is left out
  EXPECT_EQ(t.NodeCount(), before + 1);
  const TNodeId en = t.Child(dn, 0);
  EXPECT_EQ(t.Data(en).Level, 3);
  EXPECT_EQ(t.Data(en).ParentRecord, d);
  EXPECT_EQ(t.Parent(en), dn);
  t.MakeAllChildren();
  EXPECT_EQ(t.NodeCount(), 5u);  // invisible root, /data, d, e, x
}

// A folders-only filter hides the files but keeps them counted in their folders: the
// tree then shows folders only, without group nodes that hold nothing.
TEST(ResultTree, FoldersOnlyFilterMakesNoEmptyGroups) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  // The files are hidden by the filter but still counted in d's totals.
  for (int i = 0; i < 6; ++i) b.File(d, u"f" + std::u16string(1, u'a' + i), 1)->Filtered = true;
  b.Totals(false, true, /*foldersOnly=*/true, /*ignoreFilter=*/true);
  ASSERT_EQ(d->ThisFolderNumFiles(), 6);
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));
  // d, the only child of /data, gets no children at all.
  EXPECT_EQ(t.ChildCount(t.Child(t.Child(kInvisibleRoot, 0), 0)), 0u);
  EXPECT_TRUE(t.FileNodesTree().empty());
}

TEST(ResultTree, SortsByEveryColumnBothWays) {
  // The expected name orders ignore case (Small comes after mid), which needs the fold table to be
  // set up before any sort.
  InitFoldTable();
  TStoreBuilder b;
  // Three folders with one file each, and four files at the root that form a group
  // (size 40, allocated 0, 4 files, 3 folders, newest 45010, attributes 0x10).
  auto folder = [&](const std::u16string& name, uint64_t size, uint64_t alloc,
                    TDateTime modified, uint32_t attributes) {
    PMFT_RECORD f = b.Folder(b.root, name);
    b.File(f, u"file", size, alloc);
    f->ModifiedDate = modified;
    f->DOSAttrib = attributes;
    return f;
  };
  folder(u"big", 300, 100, 45003, 0x30);
  folder(u"Small", 1, 400, 45001, 0x11);
  PMFT_RECORD mid = folder(u"mid", 200, 200, 45002, 0x30);
  b.Folder(mid, u"sub");
  // The four files have 10 bytes each, so the group totals 40 bytes with nothing allocated.
  for (int i = 0; i < 4; ++i) b.File(b.root, u"g" + std::u16string(1, u'0' + i), 10, 0, 45010);
  b.Totals();
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));
  const TNodeId root = t.Child(kInvisibleRoot, 0);
  // A descending sort reverses the name tie-break too.
  struct Case {
    TTreeSort sort;
    std::vector<std::u16string> order;
  } cases[] = {
      {{tcFolder, false}, {u"big", u"mid", u"Small", u"[group]"}},
      {{tcFolder, true}, {u"[group]", u"Small", u"mid", u"big"}},
      {{tcSize, true}, {u"big", u"mid", u"[group]", u"Small"}},
      {{tcSize, false}, {u"Small", u"[group]", u"mid", u"big"}},
      {{tcAllocated, true}, {u"Small", u"mid", u"big", u"[group]"}},
      {{tcPercentOfParent, true}, {u"Small", u"mid", u"big", u"[group]"}},
      {{tcModified, true}, {u"[group]", u"big", u"mid", u"Small"}},
      {{tcAttributes, false}, {u"[group]", u"Small", u"big", u"mid"}},
      {{tcFiles, true}, {u"[group]", u"Small", u"mid", u"big"}},
      {{tcFolders, true}, {u"[group]", u"mid", u"Small", u"big"}},
      {{tcItems, true}, {u"[group]", u"mid", u"Small", u"big"}},
  };
  // Traced for size descending: big 300, mid 200, the group 40, Small 1. Allocated descending
  // gives Small 400, mid 200, big 100, the group 0, and the percent column ranks the same way
  // here.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.sort.Column << (c.sort.Descending ? " desc" : " asc"));
    t.SetSort(c.sort);
    EXPECT_EQ(ChildNames(t, root), c.order);
    // SetSort must renumber every child's row to its new position.
    for (uint32_t i = 0; i < t.ChildCount(root); ++i) EXPECT_EQ(t.Row(t.Child(root, i)), i);
  }
}

TEST(ResultTree, ChildrenMadeLaterFollowTheCurrentSort) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  b.File(d, u"a", 1);
  b.File(d, u"b", 3);
  b.File(d, u"c", 2);
  b.Totals();
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  // Minimum 0 turns grouping off, so a, b and c appear as d's own children.
  t.FileNodeMinGroupSize = 0;
  ASSERT_TRUE(t.LoadTree(m));
  // Sort setting 1 is size descending, so the expected order is b (3), c (2), a (1).
  t.SetSort(TreeSortForSortBy(1));
  const TNodeId dn = t.Child(t.Child(kInvisibleRoot, 0), 0);
  // d's children do not exist yet when the sort is set, so they must be sorted when they are first
  // made.
  EXPECT_FALSE(t.ChildrenMade(dn));
  EXPECT_EQ(ChildNames(t, dn), (std::vector<std::u16string>{u"b", u"c", u"a"}));
}

TEST(ResultTree, SortSettingsAndHeaderClicks) {
  // Settings 0 to 3 map to folder ascending, then size, allocated and modified descending; an
  // unknown setting such as 9 falls back to folder ascending.
  EXPECT_EQ(TreeSortForSortBy(0), (TTreeSort{tcFolder, false}));
  EXPECT_EQ(TreeSortForSortBy(1), (TTreeSort{tcSize, true}));
  EXPECT_EQ(TreeSortForSortBy(2), (TTreeSort{tcAllocated, true}));
  EXPECT_EQ(TreeSortForSortBy(3), (TTreeSort{tcModified, true}));
  EXPECT_EQ(TreeSortForSortBy(9), (TTreeSort{tcFolder, false}));

  const TTreeSort bySize{tcSize, true};
  // Clicking the current column flips its direction. A new column starts ascending for attributes
  // and folder but descending for files, and -1 leaves the sort as it is.
  EXPECT_EQ(TreeSortAfterHeaderClick(bySize, tcSize), (TTreeSort{tcSize, false}));
  EXPECT_EQ(TreeSortAfterHeaderClick(bySize, tcAttributes), (TTreeSort{tcAttributes, false}));
  EXPECT_EQ(TreeSortAfterHeaderClick(bySize, tcFolder), (TTreeSort{tcFolder, false}));
  EXPECT_EQ(TreeSortAfterHeaderClick({tcFolder, false}, tcFiles), (TTreeSort{tcFiles, true}));
  EXPECT_EQ(TreeSortAfterHeaderClick(bySize, -1), bySize);
}

TEST(ResultTree, FindNodeByPathComparesExactly) {
  // Three stores with different delimiters: "/home/me" and "/" use '/', "C:" uses '\\'.
  TStoreBuilder b(u"/home/me");
  PMFT_RECORD lower = b.Folder(b.root, u"a");
  PMFT_RECORD upper = b.Folder(b.root, u"A");
  PMFT_RECORD deep = b.File(upper, u"x", 1);
  PMFT_RECORD lowerX = b.File(lower, u"x", 1);
  // Five files at the root form a group, so f3 can only be found inside that group.
  for (int i = 0; i < 5; ++i) b.File(b.root, u"f" + std::u16string(1, u'0' + i), 1);
  b.Totals();
  TStoreBuilder w(u"C:", u'\\');
  PMFT_RECORD win = w.Folder(w.root, u"Windows");
  PMFT_RECORD sys = w.File(win, u"system.ini", 1);
  w.Totals();
  TStoreBuilder slash(u"/");
  PMFT_RECORD etc = slash.Folder(slash.root, u"etc");
  slash.Totals();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(b.store));
  m.push_back(std::move(w.store));
  m.push_back(std::move(slash.store));
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));

  auto recordAt = [&](std::u16string_view path) -> const TMFT_RECORD* {
    const TNodeId n = t.FindNodeByPath(kInvisibleRoot, path);
    return n == kNoNode ? nullptr : t.Data(n).Record;
  };
  EXPECT_EQ(recordAt(u"/home/me/A/x"), deep);
  EXPECT_EQ(recordAt(u"/home/me/a/x"), lowerX);
  EXPECT_EQ(recordAt(u"/home/me/a"), lower);
  EXPECT_EQ(recordAt(u"/home/me/f3")->Filename, std::u16string_view(u"f3"));  // inside the group
  EXPECT_EQ(recordAt(u"/home/me"), m[0]->MFTRoot);
  EXPECT_EQ(recordAt(u"C:\\Windows\\system.ini"), sys);
  EXPECT_EQ(recordAt(u"C:\\Windows"), win);
  EXPECT_EQ(recordAt(u"C:\\"), m[1]->MFTRoot);
  EXPECT_EQ(recordAt(u"/etc"), etc);
  EXPECT_EQ(recordAt(u"/home/me/a/X"), nullptr);
  EXPECT_EQ(recordAt(u"/home/meA/x"), nullptr);
  EXPECT_EQ(recordAt(u"/home/me/f3/x"), nullptr);  // a file in a group is no folder
  EXPECT_EQ(recordAt(u"C:/Windows"), nullptr);    // a store's own delimiter only
  // Below a given node the path is relative to it.
  const TNodeId a = t.FindNodeByPath(kInvisibleRoot, u"/home/me/A");
  // The path given below node `a` is relative to `a`.
  EXPECT_EQ(t.Data(t.FindNodeByPath(a, u"x")).Record, deep);
}

TEST(ResultTree, FindNodeOfRecordWalksTheRecordsParentsAndOpensGroups) {
  TStoreBuilder b(u"/home/me");
  PMFT_RECORD docs = b.Folder(b.root, u"docs");
  PMFT_RECORD deep = b.Folder(docs, u"deep");
  PMFT_RECORD grouped = nullptr;
  // Five files in deep form a group, and `grouped` is the last of them.
  for (int i = 0; i < 5; ++i) grouped = b.File(deep, u"f" + std::u16string(1, u'0' + i), 1);
  PMFT_RECORD hidden = b.File(docs, u"hidden", 1);
  hidden->Filtered = true;
  b.Totals();
  TStoreBuilder other(u"/srv");
  PMFT_RECORD there = other.File(other.root, u"there", 1);
  other.Totals();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(b.store));
  m.push_back(std::move(other.store));
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));

  // The records lie at different depths, and none of their nodes is made before this loop.
  for (const TMFT_RECORD* r : std::vector<const TMFT_RECORD*>{deep, grouped, m[0]->MFTRoot}) {
    const TNodeId n = t.FindNodeOfRecord(m[0].get(), r);
    ASSERT_NE(n, kNoNode);
    EXPECT_EQ(t.Data(n).Record, r);
  }
  // The node found for a grouped file has the group node as its parent.
  EXPECT_TRUE(t.Data(t.Parent(t.FindNodeOfRecord(m[0].get(), grouped))).IsFileNode);
  EXPECT_EQ(t.Data(t.FindNodeOfRecord(m[1].get(), there)).Record, there);
  EXPECT_EQ(t.FindNodeOfRecord(m[0].get(), hidden), kNoNode);  // filtered: not shown
  EXPECT_EQ(t.FindNodeOfRecord(m[1].get(), deep), kNoNode);    // another store's record
}

TEST(ResultTree, MarkDeletedMarksTheSubtreeOnce) {
  TStoreBuilder b;
  PMFT_RECORD d = b.Folder(b.root, u"d");
  PMFT_RECORD e = b.Folder(d, u"e");
  for (int i = 0; i < 4; ++i) b.File(e, u"f" + std::u16string(1, u'0' + i), 10, 4096);
  PMFT_RECORD keep = b.File(b.root, u"keep", 7, 4096);
  b.Totals();
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));
  const TNodeId dn = t.FindNodeByPath(kInvisibleRoot, u"/data/d");
  ASSERT_NE(dn, kNoNode);
  // d's children are not made yet, so MarkDeleted must make them to reach e, the group and the
  // four files.
  EXPECT_FALSE(t.ChildrenMade(dn));
  std::vector<TNodeId> deleted;
  t.MarkDeleted(dn, deleted);
  EXPECT_EQ(deleted.size(), 7u);  // d, e, the group and its four files
  EXPECT_TRUE(d->Deleted && e->Deleted);
  EXPECT_FALSE(keep->Deleted);
  // Marking e again adds nothing to `deleted`, because its subtree was already marked.
  t.MarkDeleted(t.FindNodeByPath(kInvisibleRoot, u"/data/d/e"), deleted);
  EXPECT_EQ(deleted.size(), 7u);

  // The refresh: totals without the deleted entries, then the groups follow their folders.
  m[0]->CalculateDirSizes(true, false, true, false, false);
  t.RefreshFileGroupTotals();
  // Only keep's 7 bytes remain at the root. The group's record drops to 0 because e lost all its
  // files.
  EXPECT_EQ(m[0]->MFTRoot->SubFoldersTotSize(), 7u);
  EXPECT_EQ(t.Data(t.FileNodesTree()[0]).Record->SubFoldersTotSize(), 0u);
  // The deleted nodes stay in the tree (the view strikes them out).
  EXPECT_EQ(t.FindNodeByPath(kInvisibleRoot, u"/data/d/e/f2") != kNoNode, true);
}

TEST(ResultTree, LoadStopsAtAStoreWithoutRoot) {
  TStoreBuilder a(u"/a");
  a.Totals();
  TNTFS_FILES_ARRAY m;
  m.push_back(std::move(a.store));
  // A store with no records has no MFTRoot; c comes after it and is never loaded, although it has
  // a root.
  m.push_back(std::make_unique<TNTFS_FILES>(u"/empty", true));
  TStoreBuilder c(u"/c");
  m.push_back(std::move(c.store));
  TResultTree t;
  // LoadTree reports failure but keeps the source loaded before the rootless one.
  EXPECT_FALSE(t.LoadTree(m));
  ASSERT_EQ(t.ChildCount(kInvisibleRoot), 1u);
  EXPECT_EQ(t.StoreOf(t.Child(kInvisibleRoot, 0)), m[0].get());
  EXPECT_EQ(t.RootNodeOf(m[2].get()), kNoNode);
  // Clear leaves only the invisible root node.
  t.Clear();
  EXPECT_EQ(t.ChildCount(kInvisibleRoot), 0u);
  EXPECT_EQ(t.NodeCount(), 1u);
}

TEST(ResultTree, TreemapCachesAreClearedTogether) {
  TStoreBuilder b;
  b.File(b.root, u"f", 1);
  b.Totals();
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));
  const TNodeId f = t.Child(t.Child(kInvisibleRoot, 0), 0);
  t.Data(f).TreemapCache = {1, 2, 3, 4};
  t.Data(f).HasTreemapCache = true;
  // Clearing must reset the node's cache flag, not only drop the stored rectangle.
  t.ClearTreemapCaches();
  EXPECT_FALSE(t.Data(f).HasTreemapCache);
}

// A sort gathers each child's value and name key once and compares those. Whatever the
// column, the direction and the order before, the result must be the stable sort by
// vstCompareNodes: equal values fall back to the names (long shared beginnings, case
// and accents included), and entries still equal keep the order they had.
TEST(ResultTree, EverySortIsTheStableSortByTheNodeComparison) {
  InitFoldTable();
  TStoreBuilder b;
  const std::u16string stems[] = {u"report_2024_final_a", u"report_2024_final_B", u"Report_2024_final_b",
                                  u"report_2024_final", u"rep", u"résumé", u"Resume", u"a", u"B", u"zz_top"};
  // Ten stems repeated four times; from i = 10 on, the name gets "~" and the digit i/10, so i = 23
  // gives "report_2024_final~2". Sizes i%5*10 and dates 45000+i%4 make many ties, so the name
  // order and the stable order decide most positions.
  for (int i = 0; i < 40; ++i) {
    const std::u16string name = stems[i % 10] + (i < 10 ? u"" : u"~" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)));
    const TDateTime date = 45000 + i % 4;
    // Every third entry is a folder, and the odd-numbered folders hold one file, so folders differ
    // in size and file counts.
    if (i % 3 == 0) {
      PMFT_RECORD f = b.Folder(b.root, name);
      f->ModifiedDate = date;
      f->DOSAttrib = (i % 2) * 0x20;
      if (i % 2) b.File(f, u"x", static_cast<uint64_t>(i % 5) * 10, 4096);
    } else {
      b.File(b.root, name, static_cast<uint64_t>(i % 5) * 10, static_cast<uint64_t>(i % 4) * 4096, date)->DOSAttrib =
          (i % 2) * 0x20;
    }
  }
  b.Totals();
  TNTFS_FILES_ARRAY m = One(b);
  TResultTree t;
  ASSERT_TRUE(t.LoadTree(m));
  const TNodeId root = t.Child(kInvisibleRoot, 0);
  // The root's direct files form one group node; its children are checked as well.
  TNodeId group = kNoNode;
  for (uint32_t i = 0; i < t.ChildCount(root); ++i)
    if (t.Data(t.Child(root, i)).IsFileNode) group = t.Child(root, i);
  ASSERT_NE(group, kNoNode);
  auto order = [&](TNodeId n) {
    std::vector<TNodeId> ids;
    for (uint32_t i = 0; i < t.ChildCount(n); ++i) ids.push_back(t.Child(n, i));
    return ids;
  };
  for (int column = 0; column < kTreeColumnCount; ++column)
    for (bool descending : {false, true}) {
      SCOPED_TRACE(testing::Message() << "column " << column << (descending ? " desc" : " asc"));
      // The expected orders are copied before SetSort, so entries that compare equal must keep the
      // order of the previous column's sort.
      std::vector<TNodeId> expected[2] = {order(root), order(group)};
      t.SetSort({column, descending});
      for (std::vector<TNodeId>& ids : expected)
        std::stable_sort(ids.begin(), ids.end(), [&](TNodeId a, TNodeId b) {
          // vstCompareNodes returns a sign; descending turns the test around, without any
          // stability tie-break of its own.
          const int c = t.vstCompareNodes(a, b, column);
          return descending ? c > 0 : c < 0;
        });
      EXPECT_EQ(order(root), expected[0]);
      EXPECT_EQ(order(group), expected[1]);
    }
}
