// The treemap as a view of the tree: drawing it with the menu's options, pointing and
// clicking (a click selects in the tree view, the tree's selection is outlined on the
// map), the zoom to a folder and back, and the options menu of the empty map.
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

void TfrmQuorvelMain::ConnectTreemap() {
  panTreemap->RootCaption = [this](const TNTFS_FILES* store) { return RootCaption(store); };
  panTreemap->SelectedNodes = [this] { return SelectedTreeNodes(); };
  panTreemap->OnStatusText = [this](const QString& text) { sbTreePath->setText(text); };
  panTreemap->OnClick = [this](TNodeId node, Qt::KeyboardModifiers modifiers) { TreemapClick(node, modifiers); };
  panTreemap->OnDoubleClick = [this](TNodeId node) { TreemapDoubleClick(node); };
  panTreemap->OnContextMenu = [this](TNodeId node, const QPoint& pos) { TreemapContextMenu(node, pos); };
  panTreemap->OnStripDoubleClick = [this] { Action("actResetTreeExpansion")->trigger(); };
  connect(panTreemap->UnzoomButton(), &QToolButton::clicked, this, [this] { Action("actUnzoom")->trigger(); });
  connect(panTreemap->ResetButton(), &QToolButton::clicked, this,
          [this] { Action("actResetTreeExpansion")->trigger(); });
  connect(Action("actZoom"), &QAction::triggered, this, [this] { actZoomExecute(); });
  connect(Action("actUnzoom"), &QAction::triggered, this, [this] { actUnzoomExecute(); });
  connect(Action("actSetColors"), &QAction::triggered, this, [this] { actSetColorsExecute(); });
  connect(Action("actExportTreemap"), &QAction::triggered, this, [this] { actExportTreemapExecute(); });

  puTreeOptions = new QMenu(this);
  puTreeOptions->setObjectName(QStringLiteral("puTreeOptions"));
  for (const char* name : {"actShowTreemap", "actShowAllocatedSize", "actShowFreeSpace", "actShowTreemapFilenames"})
    puTreeOptions->addAction(Action(name));
}

void TfrmQuorvelMain::RedrawTreemap(bool force) {
  if (!panTreemap) return;
  panTreemap->Settings.ShowAllocated = Action("actShowAllocatedSize")->isChecked();
  // Free space belongs to whole sources: a zoomed map never shows it.
  panTreemap->Settings.ShowFreeSpace = Action("actShowFreeSpace")->isChecked() && TreemapRoot() == kNoNode;
  panTreemap->Settings.ShowNames = Action("actShowTreemapFilenames")->isChecked();
  if (!Action("actShowTreemap")->isChecked() || FScanInProgress || FClosing) return;
  panTreemap->Redraw(force);
}

TNodeId TfrmQuorvelMain::TreemapRoot() const { return panTreemap->Settings.TreemapRoot; }

TNodeId TfrmQuorvelMain::FirstSelectedFolder() const {
  // The focused row when it is selected, else the first selected row from the top.
  TNodeId node = kNoNode;
  const QModelIndex current = vst->currentIndex();
  if (current.isValid() && vst->selectionModel()->isRowSelected(current.row(), current.parent()))
    node = FTreeModel->NodeOf(current);
  if (node == kNoNode || node == kInvisibleRoot) {
    const std::vector<TNodeId> selected = SelectedTreeNodes();
    if (selected.empty()) return kNoNode;
    node = selected.front();
  }
  const TResultTree& tree = FResults.Tree;
  const TreeNodeData& d = tree.Data(node);
  if (!d.IsFileNode && d.Record && !d.Record->IsFolder()) {
    // A file stands for its folder, also when it sits in a file group.
    node = tree.Parent(node);
    if (node != kInvisibleRoot && node != kNoNode && tree.Data(node).IsFileNode) node = tree.Parent(node);
  }
  return node == kInvisibleRoot ? kNoNode : node;
}

void TfrmQuorvelMain::SetTreemapRoot(TNodeId node) {
  // Zooming to the only source's root would show the same map: that is no zoom.
  if (node != kNoNode && FResults.Tree.Parent(node) == kInvisibleRoot && FResults.Tree.TopLevelCount() == 1)
    node = kNoNode;
  const bool changed = node != TreemapRoot();
  panTreemap->Settings.TreemapRoot = node;
  if (node != kNoNode) vst->expand(FTreeModel->IndexOf(node));
  panTreemap->UpdateZoomButtons();
  UpdateTreemapActions();
  if (changed) RedrawTreemap();
}

void TfrmQuorvelMain::actZoomExecute() {
  if (!Action("actShowTreemap")->isChecked()) return;
  const TNodeId folder = FirstSelectedFolder();
  if (folder == kNoNode || folder == TreemapRoot()) return;
  SetTreemapRoot(folder);
}

void TfrmQuorvelMain::actUnzoomExecute() {
  const TNodeId root = TreemapRoot();
  if (root == kNoNode) return;
  TNodeId up = FResults.Tree.Parent(root);
  // A file group is never a stop on the way up: its folder is.
  if (up != kInvisibleRoot && up != kNoNode && FResults.Tree.Data(up).IsFileNode) up = FResults.Tree.Parent(up);
  SetTreemapRoot(up == kInvisibleRoot || up == kNoNode ? kNoNode : up);
}

void TfrmQuorvelMain::TreemapClick(TNodeId node, Qt::KeyboardModifiers modifiers) {
  const QModelIndex index = FTreeModel->IndexOf(node);
  if (!index.isValid()) return;
  const bool add = modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::ShiftModifier);
  QItemSelectionModel* selection = vst->selectionModel();
  if (!add) selection->clearSelection();
  // The tree shows the way to the entry and nothing else open.
  vst->collapseAll();
  for (TNodeId p = FResults.Tree.Parent(node); p != kInvisibleRoot && p != kNoNode; p = FResults.Tree.Parent(p))
    vst->expand(FTreeModel->IndexOf(p));
  // Toggle, without touching the rest of the selection.
  const bool selected = selection->isRowSelected(index.row(), index.parent());
  selection->select(index, (selected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) |
                               QItemSelectionModel::Rows);
  selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  vst->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void TfrmQuorvelMain::TreemapDoubleClick(TNodeId node) {
  // The press before it selected the entry; a double click that comes without one
  // selects it now, as that press would have.
  const QModelIndex index = FTreeModel->IndexOf(node);
  if (index.isValid() && !vst->selectionModel()->isRowSelected(index.row(), index.parent()))
    TreemapClick(node, Qt::NoModifier);
  // The entry, or the folder a file stands for.
  const TNodeId folder = FirstSelectedFolder();
  if (TreemapRoot() != kNoNode && folder == TreemapRoot()) {
    actUnzoomExecute();
    return;
  }
  actZoomExecute();
  const TNodeId root = TreemapRoot();
  if (root == kNoNode) return;
  const QModelIndex rootIndex = FTreeModel->IndexOf(root);
  vst->selectionModel()->setCurrentIndex(rootIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  vst->expand(rootIndex);
  vst->scrollTo(rootIndex, QAbstractItemView::EnsureVisible);
}

void TfrmQuorvelMain::TreemapContextMenu(TNodeId node, const QPoint& globalPos) {
  if (node != kNoNode) {
    // A right click on an entry that is not selected makes it the selection; on a
    // selected one it keeps a multiple selection.
    const QModelIndex index = FTreeModel->IndexOf(node);
    if (index.isValid() && !vst->selectionModel()->isRowSelected(index.row(), index.parent())) {
      TreemapClick(node, Qt::NoModifier);
    }
    // The tree view's menu for the selection.
    ShowContextMenu(globalPos);
    return;
  }
  // The empty map, a free-space box: the treemap's options.
  puTreeOptions->popup(globalPos);
}

void TfrmQuorvelMain::UpdateTreemapActions() {
  const bool results = FResults.Tree.TopLevelCount() > 0 && !FScanInProgress;
  const bool shown = Action("actShowTreemap")->isChecked();
  Action("actZoom")->setEnabled(results && shown);
  Action("actUnzoom")->setEnabled(results && shown && TreemapRoot() != kNoNode);
  // The picture can be saved whether the panel shows it or not.
  Action("actExportTreemap")->setEnabled(results);
}
