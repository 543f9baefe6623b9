/*
 * Serves the file view's rows to Qt. Top-level rows come from the vector handed to SetRows. Child
 * rows are not stored: each one is made on request by walking the duplicate group of its parent
 * row's record and skipping that record. An index's internal id is enough for RecordOf, StoreOf,
 * index and parent to find its record without extra state. Cells are formatted through the shared
 * value format and the drive totals taken when SetRows last ran. Every change to the rows happens
 * inside a model reset.
 */
#include "ui/file_list_model.h"

#include "ui/ui_text.h"

namespace {
// Name, modified time, attributes and path read left to right, and every other column is
// right-aligned. The column titles object keeps this rule and hands the alignment back to data.
bool RightAligned(int column) { return column != fcName && column != fcModified && column != fcAttributes && column != fcPath; }
}  // namespace

const TNTFS_FILES* StoreOfRecord(const TNTFS_FILES_ARRAY& m, const TMFT_RECORD* r) {
  if (!r) return nullptr;
  const TMFT_RECORD* root = r;
  // The loop follows parent links to the top record and stops after 65536 steps. The record it
  // holds at that point is then compared as if it were the root.
  for (int depth = 0; root->ParentMFTRec && depth < 65536; ++depth) root = root->ParentMFTRec;
  // A store is matched when its MFT root is the very same record, so a record whose root belongs
  // to no store gives null. Empty slots in the array are skipped.
  for (const auto& store : m)
    if (store && store->MFTRoot == root) return store.get();
  return nullptr;
}

TFileListModel::TFileListModel(TScanResults& results, const TValueFormat& format, QObject* parent)
    : TFileDragModel(parent), FResults(results), FFormat(format), FTitles(kFileColumnCount, RightAligned) {}

void TFileListModel::SetRows(std::vector<TFileRow> rows, bool withDuplicates, bool percentBySize) {
  beginResetModel();
  FRows = std::move(rows);
  FWithDuplicates = withDuplicates;
  FBySize = percentBySize;
  // Totals are read again from every store on each reset, so the percent column reflects the
  // drives as they are when these rows arrive.
  FTotals = DriveTotals(FResults.m);
  endResetModel();
}

void TFileListModel::Clear() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

void TFileListModel::TextsChanged() {
  emit headerDataChanged(Qt::Horizontal, 0, kFileColumnCount - 1);
  // With no rows, TopLevelCount() - 1 is -1 and index would return an invalid index, so the signal
  // is skipped. The range names top-level rows only.
  if (!FRows.empty()) emit dataChanged(index(0, 0), index(TopLevelCount() - 1, kFileColumnCount - 1));
}

void TFileListModel::SetColumnTitles(const QStringList& titles) {
  FTitles.Set(titles);
  emit headerDataChanged(Qt::Horizontal, 0, kFileColumnCount - 1);
}

// Child row n is the n-th member of the group once the parent's own record is skipped. For a group
// [A, B, C] under row A, row 0 is B and row 1 is C, and row 2 gives null.
const TMFT_RECORD* TFileListModel::ChildRecord(int parentRow, int row) const {
  if (parentRow < 0 || parentRow >= TopLevelCount()) return nullptr;
  const TMFT_RECORD* owner = FRows[static_cast<size_t>(parentRow)].Record;
  if (!owner->DupFiles()) return nullptr;
  int seen = 0;
  for (const TMFT_RECORD* member : owner->DupFiles()->dupfiles) {
    if (member == owner) continue;
    if (seen++ == row) return member;
  }
  return nullptr;
}

const TMFT_RECORD* TFileListModel::RecordOf(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  // Internal id 0 marks a top-level row. Any other id is the parent's row + 1, so id 3 means a
  // child of top-level row 2.
  if (index.internalId() == 0)
    return index.row() < TopLevelCount() ? FRows[static_cast<size_t>(index.row())].Record : nullptr;
  return ChildRecord(static_cast<int>(index.internalId()) - 1, index.row());
}

const TNTFS_FILES* TFileListModel::StoreOf(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  // A top-level row carries its store's index directly. A child is matched to its store by walking
  // up its record's parents.
  if (index.internalId() == 0 && index.row() < TopLevelCount()) {
    const int store = FRows[static_cast<size_t>(index.row())].Store;
    return FResults.m[static_cast<size_t>(store)].get();
  }
  return StoreOfRecord(FResults.m, RecordOf(index));
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return TopLevelCount();
  // Only column 0 of a top-level row can have children, and only when SetRows asked for
  // duplicates, so children never nest.
  if (parent.internalId() != 0 || parent.column() != 0 || !FWithDuplicates) return 0;
  const TMFT_RECORD* r = RecordOf(parent);
  // The group includes the row's own record, so a group of 3 gives 2 child rows and a group of one
  // gives none.
  return r && r->DupFiles() ? static_cast<int>(r->DupFiles()->dupfiles.size()) - 1 : 0;
}

int TFileListModel::columnCount(const QModelIndex&) const { return kFileColumnCount; }

bool TFileListModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QModelIndex TFileListModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kFileColumnCount) return {};
  if (!parent.isValid()) return row < TopLevelCount() ? createIndex(row, column, quintptr{0}) : QModelIndex();
  // The children are counted on column 0 of the parent, because rowCount returns 0 for any other
  // column. A nonzero parent id means the parent is itself a child, and a child has no children.
  if (parent.internalId() != 0 || row >= rowCount(parent.sibling(parent.row(), 0))) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TFileListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // The parent is always column 0 of the top-level row recorded in the child's id.
  return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr{0});
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  const TMFT_RECORD* r = RecordOf(index);
  if (!r) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const TNTFS_FILES* store = StoreOf(index);
      if (!store) return {};
      // Members listed in Unreadable show ? instead of a number.
      if (index.column() == fcDupCount && Unreadable && Unreadable->count(r)) return QStringLiteral("?");
      return QStr(FileCellText(*store, *r, index.column(), FFormat, FTotals, FBySize));
    }
    case Qt::TextAlignmentRole:
      return FTitles.Alignment(index.column());
    case RecordRole:
      // The record pointer travels as an integer, and the delegate casts it back to draw icons,
      // colours and marks.
      return QVariant::fromValue(reinterpret_cast<quintptr>(r));
    case PercentRole:
      return PercentOfDrive(*r, FTotals, FBySize);
    default:
      return {};
  }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return FTitles.HeaderData(section, orientation, role);
}

// Rows can start a drag. What the drag carries comes from DragData, not from these indexes.
Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const { return RowFlags(index, Qt::ItemIsDragEnabled); }
