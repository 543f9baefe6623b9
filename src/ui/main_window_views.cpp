// The tree view's commands and what follows its selection: header sorting, the
// selection summary and the path under the mouse, Select Parent and Reselect Child,
// Reset tree expansion and Expand All, remembering the view for a rescan, and the
// treemap below it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTreeView>
#include <set>

#include "ui/file_types_panel.h"
#include "ui/file_view_page.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/tree_view_delegate.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

// The header sorts, each change of selection updates the status line and outlines the selection on
// the map, and hovering a row shows its full path; the invisible root shows an empty path.
void TfrmQuorvelMain::ConnectTreeView() {
  QHeaderView* header = vst->header();
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { vstHeaderClick(column); });
  connect(vst->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    vstSelectionChanged();
    panTreemap->SelectionChanged();
  });
  // The status line also counts the focused row when it is not selected, so a move of focus alone
  // must refresh it too.
  connect(vst->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { vstSelectionChanged(); });
  connect(vst, &QTreeView::entered, this, [this](const QModelIndex& index) {
    const TNodeId node = FTreeModel->NodeOf(index);
    sbTreePath->setText(node == kInvisibleRoot ? QString() : QStr(FResults.Tree.FullPath(node)));
  });
  FTreeViewport = vst->viewport();
  UpdateSortIndicator();
}

// The sort is worked out from the tree's current sort and the clicked column; columns outside
// 0..kTreeColumnCount-1 are ignored.
void TfrmQuorvelMain::vstHeaderClick(int column) {
  if (column < 0 || column >= kTreeColumnCount) return;
  const TViewPath current = PathOf(FTreeModel->NodeOf(vst->currentIndex()));
  FTreeModel->SetSort(TreeSortAfterHeaderClick(FResults.Tree.Sort(), column));
  UpdateSortIndicator();
  // The focused row stays where the user can see it.
  if (!current.Path.empty()) vst->scrollTo(vst->currentIndex());
  RedrawTreemap();
}

// The indicator and the delegate follow the sort the tree keeps, not the header's own state; the
// viewport repaint lets the delegate draw the new sort column.
void TfrmQuorvelMain::UpdateSortIndicator() {
  const TTreeSort sort = FResults.Tree.Sort();
  vst->header()->setSortIndicator(sort.Column, sort.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  FTreeDelegate->SortColumn = sort.Column;
  vst->viewport()->update();
}

void TfrmQuorvelMain::vstSelectionChanged() {
  UpdateTreeSelectionStatus();
  // Select Parent and Reselect Child set FNavigating around their own selection change, so the row
  // they remember survives it.
  if (FNavigating) return;
  // Any other change of selection forgets the row Reselect Child would return to.
  if (LastChildNode != kNoNode && FTreeModel->NodeOf(vst->currentIndex()) != LastChildNode) {
    LastChildNode = kNoNode;
    Action("actReselectChild")->setEnabled(false);
  }
}

// The selected rows and the focused row are merged in a set, so a row that is both is counted
// once.
void TfrmQuorvelMain::UpdateTreeSelectionStatus() {
  if (!vst || !FTreeModel) return;
  std::set<TNodeId> selected;
  for (const QModelIndex& i : vst->selectionModel()->selectedRows()) selected.insert(FTreeModel->NodeOf(i));
  const TNodeId current = FTreeModel->NodeOf(vst->currentIndex());
  if (current != kInvisibleRoot) selected.insert(current);
  uint64_t files = 0, size = 0, allocated = 0;
  for (TNodeId n : selected) {
    // Node ids beyond NodeCount are skipped, so an id left from an older tree is never read.
    if (n == kInvisibleRoot || n >= FResults.Tree.NodeCount()) continue;
    // A row inside another selected row is already counted there.
    bool nested = false;
    for (TNodeId p = FResults.Tree.Parent(n); p != kInvisibleRoot && p != kNoNode; p = FResults.Tree.Parent(p))
      if (selected.count(p)) {
        nested = true;
        break;
      }
    if (nested) continue;
    const TreeNodeData& d = FResults.Tree.Data(n);
    if (!d.Record) continue;
    const TMFT_RECORD& r = *d.Record;
    // A file group adds its folder's own file count, a folder its subfolders' count, and a plain
    // file 1; negative counts are clamped to 0 before the unsigned cast.
    files += d.IsFileNode ? static_cast<uint64_t>(std::max(r.ThisFolderNumFiles(), 0))
             : r.IsFolder() ? static_cast<uint64_t>(std::max(r.SubFoldersNumFiles(), 0))
                            : 1;
    size += r.SubFoldersTotSize();
    allocated += r.SubFoldersTotSizeAlloc();
  }
  if (selected.empty() || (selected.size() == 1 && *selected.begin() == kInvisibleRoot)) {
    sbTreeSelection->clear();
    return;
  }
  // The translated labels carry padding, which is trimmed before the parts are joined.
  sbTreeSelection->setText(Tr(u"          已选文件").trimmed() + QStringLiteral(": ") + QStr(FormatCount(files)) +
                           QStringLiteral("  ") + Tr(u"       总大小").trimmed() + QStringLiteral(": ") +
                           QStr(FFormat.FormatSize(size)) + QStringLiteral("  ") + Tr(u"分配       ").trimmed() +
                           QStringLiteral(": ") + QStr(FFormat.FormatSize(allocated)));
}

// --- navigation ---------------------------------------------------------------------------

void TfrmQuorvelMain::actSelectParentExecute() {
  const TNodeId focused = FTreeModel->NodeOf(vst->currentIndex());
  if (focused == kInvisibleRoot) return;
  TNodeId target = FResults.Tree.Parent(focused);
  // A file-group node is never the target: its folder is.
  if (target != kInvisibleRoot && FResults.Tree.Data(target).IsFileNode) target = FResults.Tree.Parent(target);
  if (target == kInvisibleRoot || target == kNoNode) return;
  // The flag is raised only for the selection change itself, and the focused row becomes the child
  // that Reselect Child returns to.
  FNavigating = true;
  LastChildNode = focused;
  const QModelIndex index = FTreeModel->IndexOf(target);
  vst->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  vst->scrollTo(index);
  FNavigating = false;
  Action("actReselectChild")->setEnabled(true);
}

void TfrmQuorvelMain::actReselectChildExecute() {
  // The remembered node is bounds-checked, since a reload may leave fewer nodes than before.
  if (LastChildNode == kNoNode || LastChildNode >= FResults.Tree.NodeCount()) return;
  FNavigating = true;
  const QModelIndex index = FTreeModel->IndexOf(LastChildNode);
  vst->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  vst->scrollTo(index);
  FNavigating = false;
  LastChildNode = kNoNode;
  Action("actReselectChild")->setEnabled(false);
}

void TfrmQuorvelMain::actResetTreeExpansionExecute() {
  if (FResults.Tree.TopLevelCount() > 0) {
    vst->clearSelection();
    vst->collapseAll();
    // With a single source its root stays open, as after loading.
    if (FResults.Tree.TopLevelCount() == 1) vst->expand(FTreeModel->IndexOf(FResults.Tree.Child(kInvisibleRoot, 0)));
  }
  // The whole tree again: the treemap shows all of it too.
  SetTreemapRoot(kNoNode);
}

void TfrmQuorvelMain::actExpandAllExecute() {
  // Expanding a large tree can take a while, hence the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  vst->expandAll();
  QApplication::restoreOverrideCursor();
}

// --- the view of a rescan -------------------------------------------------------------------

TfrmQuorvelMain::TViewPath TfrmQuorvelMain::PathOf(TNodeId node) const {
  // Node ids do not outlive a reload, so rows are kept as full paths; the root, kNoNode, stale ids
  // and deleted records give an empty path, which callers drop.
  if (node == kInvisibleRoot || node == kNoNode || node >= FResults.Tree.NodeCount()) return {};
  const TreeNodeData& d = FResults.Tree.Data(node);
  if (d.Record && d.Record->Deleted) return {};
  // The flag tells a file-group node from the folder it belongs to, whose path FindViewPath
  // resolves first.
  return {FResults.Tree.FullPath(node), d.IsFileNode != 0};
}

TNodeId TfrmQuorvelMain::FindViewPath(const TViewPath& path) {
  if (path.Path.empty()) return kNoNode;
  TNodeId node = FResults.Tree.FindNodeByPath(kInvisibleRoot, path.Path);
  if (node == kNoNode || !path.FileGroup) return node;
  // A file-group node stands for its folder's files: the folder's first group child.
  const uint32_t count = FResults.Tree.ChildCount(node);
  // The group is the folder's first file-group child; a folder without one gives kNoNode.
  for (uint32_t i = 0; i < count; ++i) {
    const TNodeId c = FResults.Tree.Child(node, i);
    if (FResults.Tree.Data(c).IsFileNode) return c;
  }
  return kNoNode;
}

TfrmQuorvelMain::TViewState TfrmQuorvelMain::SaveViewState() {
  TViewState state;
  if (FResults.Tree.TopLevelCount() == 0) return state;
  // The first source's path marks which scan this state belongs to.
  state.FirstTopLevel = FResults.Tree.FullPath(FResults.Tree.Child(kInvisibleRoot, 0));
  // Only rows that exist can be expanded or selected: the walk below never makes any.
  std::vector<QModelIndex> pending{QModelIndex()};
  // A depth-first walk from the invisible root that descends only into expanded rows, so expansion
  // inside a collapsed branch is not saved.
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    const int rows = FTreeModel->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
      const QModelIndex child = FTreeModel->index(r, 0, parent);
      if (!vst->isExpanded(child)) continue;
      TViewPath p = PathOf(FTreeModel->NodeOf(child));
      if (!p.Path.empty()) state.Expanded.push_back(std::move(p));
      pending.push_back(child);
    }
  }
  for (const QModelIndex& i : vst->selectionModel()->selectedRows()) {
    TViewPath p = PathOf(FTreeModel->NodeOf(i));
    if (!p.Path.empty()) state.Selected.push_back(std::move(p));
  }
  if (vst->currentIndex().isValid()) state.Current = PathOf(FTreeModel->NodeOf(vst->currentIndex()));
  if (TreemapRoot() != kNoNode) state.ZoomRoot = PathOf(TreemapRoot());
  return state;
}

// Expansion is restored by opening every ancestor of each saved row as well as the row itself.
void TfrmQuorvelMain::RestoreViewState(const TViewState& state) {
  if (FResults.Tree.TopLevelCount() == 0 || state.FirstTopLevel.empty()) return;
  // Only a rescan of the same source gets its view back.
  if (FResults.Tree.FullPath(FResults.Tree.Child(kInvisibleRoot, 0)) != state.FirstTopLevel) return;
  for (const TViewPath& p : state.Expanded) {
    const TNodeId node = FindViewPath(p);
    if (node == kNoNode) continue;
    for (TNodeId n = node; n != kInvisibleRoot && n != kNoNode; n = FResults.Tree.Parent(n))
      vst->expand(FTreeModel->IndexOf(n));
  }
  QItemSelection selection;
  for (const TViewPath& p : state.Selected) {
    const TNodeId node = FindViewPath(p);
    if (node == kNoNode) continue;
    const QModelIndex index = FTreeModel->IndexOf(node);
    selection.select(index, index);
    for (TNodeId n = FResults.Tree.Parent(node); n != kInvisibleRoot && n != kNoNode; n = FResults.Tree.Parent(n))
      vst->expand(FTreeModel->IndexOf(n));
  }
  // Focus is set without changing the selection, which is applied afterwards in one call that
  // replaces the whole selection.
  if (state.Current) {
    const TNodeId node = FindViewPath(*state.Current);
    if (node != kNoNode) {
      vst->selectionModel()->setCurrentIndex(FTreeModel->IndexOf(node), QItemSelectionModel::NoUpdate);
      vst->scrollTo(FTreeModel->IndexOf(node));
    }
  }
  if (!selection.isEmpty())
    vst->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The treemap stays zoomed to the same folder while it is still there; the caller
  // draws it.
  if (state.ZoomRoot) {
    const TNodeId root = FindViewPath(*state.ZoomRoot);
    if (root != kNoNode) {
      // The zoom is set directly rather than through SetTreemapRoot, so nothing is drawn here; a
      // zoom folder that is gone leaves the map unzoomed.
      panTreemap->Settings.TreemapRoot = root;
      vst->expand(FTreeModel->IndexOf(root));
      panTreemap->UpdateZoomButtons();
      UpdateTreemapActions();
    }
  }
}

std::optional<std::u16string> TfrmQuorvelMain::RootCaption(const TNTFS_FILES* store) const {
  // nullopt when there is no store, the store has no root node, or the root's path is not in the
  // source list.
  if (!store) return std::nullopt;
  // A drive's root shows its entry of the source list.
  const TNodeId root = FResults.Tree.RootNodeOf(store);
  if (root == kNoNode) return std::nullopt;
  const int i = FSources.IndexOfDrive(FResults.Tree.FullPath(root));
  if (i < 0) return std::nullopt;
  return FSources.Items[static_cast<size_t>(i)].Text;
}

// --- the treemap ------------------------------------------------------------------------------

void TfrmQuorvelMain::RemakeViews(const std::function<void()>& remakeResults, bool keepZoom) {
  // The view is saved as paths before the old tree goes, and keepZoom false drops only the zoom; a
  // rescan then opens the same rows under the new node ids.
  TViewState state = SaveViewState();
  if (!keepZoom) state.ZoomRoot.reset();
  // Every view lets go of the old tree's rows before it goes.
  FFileView->ClearResults();
  FFileTypes->Clear();
  panTreemap->Clear();
  // The model's reload brackets remakeResults, so the view sees the tree replaced as a whole; the
  // other views were emptied first so they hold no old rows.
  FTreeModel->BeginReload();
  remakeResults();
  FTreeModel->EndReload();
  ResultsReloaded();
  // Restoring comes after ResultsReloaded, whose expansion of a single source is kept, and before
  // the map is drawn with any restored zoom.
  RestoreViewState(state);
  RedrawTreemap();
  UpdateSelectionInfo();
  UpdateTreeSelectionStatus();
  FFileView->ResultsLoaded();
}

void TfrmQuorvelMain::ResultsReloaded() {
  // The colouring takes the twelve largest extension sizes of the new results before the file
  // types panel reloads.
  FColors.SetExtSizesTop12(FResults.FileTypes.ExtSizesTop12);
  FFileTypes->Reload();
  if (FResults.Tree.TopLevelCount() == 1) vst->expand(FTreeModel->IndexOf(FResults.Tree.Child(kInvisibleRoot, 0)));
}
