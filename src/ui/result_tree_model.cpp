/*
 * Exposes TResultTree to Qt views without copying it: each index stores its node id, and rows,
 * parents and cell texts are asked from the tree on demand. While a reload is bracketed by
 * BeginReload and EndReload, every structural query answers as if the model were empty. SetSort
 * re-sorts the tree inside a layout change and remaps persistent indexes by node id. TextsChanged
 * and SetColumnTitles only signal views to re-read texts and headers.
 */
#include "ui/result_tree_model.h"

#include <QMimeData>

#include "ui/ui_text.h"

namespace {

// Right-aligned columns: the numbers.
bool RightAligned(int column) {
  // Every column except the folder, modified and attributes columns holds a number and is
  // right-aligned.
  return column != tcFolder && column != tcModified && column != tcAttributes;
}

}  // namespace

TResultTreeModel::TResultTreeModel(TScanResults& results, const TValueFormat& format, QObject* parent)
    : TFileDragModel(parent), FResults(results), FFormat(format), FTitles(kTreeColumnCount, RightAligned) {}

void TResultTreeModel::BeginReload() {
  // The flag makes repeated Begin or End calls harmless, so beginResetModel and endResetModel
  // always stay paired.
  if (FReloading) return;
  FReloading = true;
  beginResetModel();
}

void TResultTreeModel::EndReload() {
  if (!FReloading) return;
  FReloading = false;
  endResetModel();
}

TNodeId TResultTreeModel::NodeOf(const QModelIndex& index) const {
  // An invalid index stands for the invisible root, so top-level rows are children of
  // kInvisibleRoot.
  if (!index.isValid()) return kInvisibleRoot;
  return static_cast<TNodeId>(index.internalId());
}

QModelIndex TResultTreeModel::IndexOf(TNodeId node, int column) const {
  // Any id that has no row (the root, no node, or one past the tree's node count) maps to an
  // invalid index.
  if (node == kInvisibleRoot || node == kNoNode || node >= FResults.Tree.NodeCount()) return {};
  return createIndex(static_cast<int>(FResults.Tree.Row(node)), column, static_cast<quintptr>(node));
}

void TResultTreeModel::SetSort(TTreeSort sort) {
  if (sort == FResults.Tree.Sort()) return;
  // The layout change is announced before the tree is re-sorted, so views stop reading rows whose
  // order is about to change.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  FResults.Tree.SetSort(sort);
  // Persistent indexes still hold their node ids, so each one is rebuilt at its node's new row in
  // the same column.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) after << IndexOf(NodeOf(i), i.column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  emit headerDataChanged(Qt::Horizontal, 0, kTreeColumnCount - 1);
}

void TResultTreeModel::TextsChanged() {
  // The tree's shape is unchanged; only what the cells say. Views repaint what they show.
  emit headerDataChanged(Qt::Horizontal, 0, kTreeColumnCount - 1);
  const int top = rowCount();
  // Only the top-level rows are named in the range. Views repaint the rows they show.
  if (top > 0) emit dataChanged(index(0, 0), index(top - 1, kTreeColumnCount - 1));
}

void TResultTreeModel::SetColumnTitles(const QStringList& titles) {
  FTitles.Set(titles);
  emit headerDataChanged(Qt::Horizontal, 0, kTreeColumnCount - 1);
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const {
  if (FReloading) return 0;
  // Only column 0 has children, so a cell in any other column has no rows.
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(FResults.Tree.ChildCount(NodeOf(parent)));
}

int TResultTreeModel::columnCount(const QModelIndex&) const { return kTreeColumnCount; }

bool TResultTreeModel::hasChildren(const QModelIndex& parent) const {
  if (FReloading) return false;
  if (!parent.isValid()) return FResults.Tree.TopLevelCount() > 0;
  if (parent.column() != 0) return false;
  return FResults.Tree.HasChildren(NodeOf(parent));
}

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // During a reload, and for an out-of-range column, no index is made.
  if (FReloading || row < 0 || column < 0 || column >= kTreeColumnCount) return {};
  const TNodeId p = NodeOf(parent);
  if (static_cast<uint32_t>(row) >= FResults.Tree.ChildCount(p)) return {};
  return createIndex(row, column, static_cast<quintptr>(FResults.Tree.Child(p, static_cast<uint32_t>(row))));
}

QModelIndex TResultTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // A top-level node's parent maps to an invalid index through IndexOf's root check.
  return IndexOf(FResults.Tree.Parent(NodeOf(child)), 0);
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TNodeId node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole:
      return QStr(TreeCellText(FResults.Tree, node, index.column(), FFormat, RootCaption));
    case Qt::TextAlignmentRole:
      return FTitles.Alignment(index.column());
    case PercentRole:
      return PercentOfParent(FResults.Tree, node);
    case NodeRole:
      // The pointer refers into the tree's storage, so it is only good until the tree is rebuilt
      // or cleared.
      return QVariant::fromValue(static_cast<const void*>(&FResults.Tree.Data(node)));
    default:
      return {};
  }
}

QVariant TResultTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return FTitles.HeaderData(section, orientation, role);
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const { return RowFlags(index, Qt::ItemIsDragEnabled); }
