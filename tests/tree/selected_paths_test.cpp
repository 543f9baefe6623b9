/*
 * These tests check GetSelectedPaths, which turns the rows of a selection source into path entries
 * under four option modes, and also check ParentFolderOf. TListedSelection hands back the rows
 * exactly as listed. For a group row, it supplies the folder's direct non-folder children.
 * TFixture builds a small store under /data, and Run passes rows through GetSelectedPaths and
 * keeps only the path strings, in order. The tree-view test instead loads the store into a
 * TResultTree and selects through TTreeSelection, so a group node there comes from the tree
 * itself.
 */
#include "tree/selected_paths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/store_builder.h"

namespace {

// A view whose selection is given row by row; a group row's files are the folder's files.
class TListedSelection : public TSelectionSource {
 public:
  TListedSelection(const TNTFS_FILES* store, std::vector<TSelectedRow> rows) : FStore(store), FRows(std::move(rows)) {}
  std::vector<TSelectedRow> SelectedRows() const override { return FRows; }
  // Only the group's own files count: a group on docs would give a and b but not old or c.
  std::vector<PMFT_RECORD> GroupFiles(const TSelectedRow& group) const override {
    std::vector<PMFT_RECORD> files;
    for (PMFT_RECORD c : group.Record->Children())
      if (!c->IsFolder()) files.push_back(c);
    return files;
  }

 private:
  const TNTFS_FILES* FStore;
  std::vector<TSelectedRow> FRows;
};

// Order is kept, so each expected list also checks the order of the result.
std::vector<std::u16string> Paths(const std::vector<TSelectedPath>& list) {
  std::vector<std::u16string> out;
  for (const TSelectedPath& p : list) out.push_back(p.Path);
  return out;
}

// /data with docs/{a,b,old/{c}} and pics/{p1,p2,p3}.
struct TFixture {
  // The builder must be declared first, because members are built in declaration order and every
  // record below is made through it.
  TStoreBuilder b;
  PMFT_RECORD docs = b.Folder(b.root, u"docs");
  PMFT_RECORD a = b.File(docs, u"a", 10);
  PMFT_RECORD bFile = b.File(docs, u"b", 20);
  PMFT_RECORD old = b.Folder(docs, u"old");
  PMFT_RECORD c = b.File(old, u"c", 30);
  PMFT_RECORD pics = b.Folder(b.root, u"pics");
  PMFT_RECORD p1 = b.File(pics, u"p1", 1);
  PMFT_RECORD p2 = b.File(pics, u"p2", 2);
  PMFT_RECORD p3 = b.File(pics, u"p3", 3);
  // The constructor body runs after every member initializer, so Totals sees the whole tree.
  TFixture() { b.Totals(); }
  // The last field is false for a plain row and true for a group row; both carry the builder's
  // store.
  TSelectedRow Row(PMFT_RECORD r) const { return {r, b.store.get(), false}; }
  TSelectedRow Group(PMFT_RECORD folder) const { return {folder, b.store.get(), true}; }
  std::vector<std::u16string> Run(std::vector<TSelectedRow> rows, TSelectedPathsOptions o) const {
    return Paths(GetSelectedPaths(TListedSelection(b.store.get(), std::move(rows)), o));
  }
};

}  // namespace

TEST(SelectedPaths, RulesOfTheFourModes) {
  TFixture f;
  using V = std::vector<std::u16string>;
  // Designated initializers set one flag each and leave the rest at their defaults.
  const TSelectedPathsOptions plain{}, folders{.FolderMode = true}, nested{.SkipNested = true},
      groups{.IncludeGroupNodes = true};
  struct Case {
    const char* what;
    std::vector<TSelectedRow> rows;
    TSelectedPathsOptions options;
    V expected;
  } cases[] = {
      {"own paths, top to bottom", {f.Row(f.bFile), f.Row(f.old)}, plain, V{u"/data/docs/b", u"/data/docs/old"}},
      {"a file gives its folder once for neighbours",
       {f.Row(f.a), f.Row(f.bFile), f.Row(f.c)},
       folders,
       V{u"/data/docs", u"/data/docs/old"}},
      {"a folder gives itself", {f.Row(f.docs)}, folders, V{u"/data/docs"}},
      {"a group gives its folder", {f.Group(f.pics)}, folders, V{u"/data/pics"}},
      {"a group stands for its files", {f.Group(f.pics)}, plain, V{u"/data/pics/p1", u"/data/pics/p2", u"/data/pics/p3"}},
      {"or for itself when asked", {f.Group(f.pics)}, groups, V{u"/data/pics"}},
      {"a file inside a listed folder is nested", {f.Row(f.docs), f.Row(f.c), f.Row(f.p1)}, nested,
       V{u"/data/docs", u"/data/pics/p1"}},
      {"a file of a listed group is nested", {f.Group(f.pics), f.Row(f.p2)}, nested,
       V{u"/data/pics/p1", u"/data/pics/p2", u"/data/pics/p3"}},
      {"without skipping, nested rows stay", {f.Row(f.docs), f.Row(f.a)}, plain, V{u"/data/docs", u"/data/docs/a"}},
  };
  // The case's description is streamed into any failure message.
  for (const Case& c : cases) EXPECT_EQ(f.Run(c.rows, c.options), c.expected) << c.what;
}

TEST(SelectedPaths, DeletedEntriesAreLeftOut) {
  TFixture f;
  f.bFile->Deleted = true;
  f.p2->Deleted = true;
  // The deleted file b and the deleted group file p2 are dropped, while the group still gives p1
  // and p3.
  EXPECT_EQ(f.Run({f.Row(f.a), f.Row(f.bFile), f.Group(f.pics)}, {}),
            (std::vector<std::u16string>{u"/data/docs/a", u"/data/pics/p1", u"/data/pics/p3"}));
  // Only deleted entries: nothing to act on.
  EXPECT_TRUE(f.Run({f.Row(f.bFile)}, {.FolderMode = true}).empty());
  // Once the folder itself is deleted, its group gives nothing, even though p1 and p3 are not
  // deleted.
  f.pics->Deleted = true;
  EXPECT_TRUE(f.Run({f.Group(f.pics)}, {}).empty());
}

TEST(SelectedPaths, TheTreeViewsGroupNodeStandsForTheFilesItShows) {
  TFixture f;
  TNTFS_FILES_ARRAY m;
  // The store is moved into the array, so the test reaches records only through the pointers kept
  // in the fixture.
  m.push_back(std::move(f.b.store));
  TResultTree tree;
  // pics has exactly three files, and the test needs a file node to appear under it.
  tree.FileNodeMinGroupSize = 3;
  ASSERT_TRUE(tree.LoadTree(m));
  // The first child of the invisible root is taken as the /data folder node.
  const TNodeId root = tree.Child(kInvisibleRoot, 0);
  TNodeId group = kNoNode, docs = kNoNode;
  for (uint32_t i = 0; i < tree.ChildCount(root); ++i) {
    const TNodeId pics = tree.Child(root, i);
    if (tree.Data(pics).Record == f.docs) docs = pics;
    if (tree.Data(pics).Record != f.pics) continue;
    for (uint32_t j = 0; j < tree.ChildCount(pics); ++j)
      if (tree.Data(tree.Child(pics, j)).IsFileNode) group = tree.Child(pics, j);
  }
  ASSERT_NE(group, kNoNode);
  // docs comes first, as selected; the group's three files follow in an order the test does not
  // fix, hence the sort below.
  const std::vector<TSelectedPath> files = GetSelectedPaths(TTreeSelection(tree, {docs, group}), {});
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].Path, u"/data/docs");
  std::vector<std::u16string> rest{files[1].Path, files[2].Path, files[3].Path};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::u16string>{u"/data/pics/p1", u"/data/pics/p2", u"/data/pics/p3"}));
  // In folder mode the group is its folder, and carries the folder's record.
  const std::vector<TSelectedPath> folders = GetSelectedPaths(TTreeSelection(tree, {group}), {.FolderMode = true});
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].Path, u"/data/pics");
  EXPECT_EQ(folders[0].Row.Record, f.pics);
}

TEST(SelectedPaths, ParentFolderOfAPath) {
  // The parent of a top-level entry is the separator itself, and a name with no separator has an
  // empty parent.
  EXPECT_EQ(ParentFolderOf(u"/a/b", u'/'), u"/a");
  EXPECT_EQ(ParentFolderOf(u"/a", u'/'), u"/");
  EXPECT_EQ(ParentFolderOf(u"C:\\x\\y", u'\\'), u"C:\\x");
  EXPECT_EQ(ParentFolderOf(u"name", u'/'), u"");
}
