// The file view's model: the rows of the last largest-files query (records, not
// copies), and under a row whose record is in a duplicate group, one child row for each
// other member, read from the group itself. A top-level index carries internal id 0, a
// child the row number of its parent + 1.
//
// Whoever changes what the rows point into (a new query, a duplicate search that
// regroups records, results being cleared) replaces or clears the rows first. Main
// thread only.
#pragma once

#include <QAbstractItemModel>
#include <unordered_set>
#include <vector>

#include "app/scan_results.h"
#include "export/file_row_text.h"
#include "export/value_format.h"
#include "query/largest_files.h"
#include "ui/column_titles.h"
#include "ui/file_drag_model.h"

class TFileListModel : public TFileDragModel {
  Q_OBJECT

 public:
  // The record pointer of a row (for the delegate), and its percentage as a float.
  enum TRole { RecordRole = Qt::UserRole + 1, PercentRole };

  TFileListModel(TScanResults& results, const TValueFormat& format, QObject* parent = nullptr);

  void SetRows(std::vector<TFileRow> rows, bool withDuplicates, bool percentBySize);
  void Clear();
  // Every cell shows new texts (display unit, language, sort base): repaint everything.
  void TextsChanged();
  void SetColumnTitles(const QStringList& titles);

  const TMFT_RECORD* RecordOf(const QModelIndex& index) const;
  const TNTFS_FILES* StoreOf(const QModelIndex& index) const;
  int TopLevelCount() const { return static_cast<int>(FRows.size()); }
  // Members whose contents could not be read: their duplicate count shows "?".
  const std::unordered_set<const TMFT_RECORD*>* Unreadable = nullptr;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The members of a row's group other than the row's own record.
  const TMFT_RECORD* ChildRecord(int parentRow, int row) const;

  TScanResults& FResults;
  const TValueFormat& FFormat;
  std::vector<TFileRow> FRows;
  TDriveTotals FTotals;
  bool FWithDuplicates = false;
  bool FBySize = false;
  TColumnTitles FTitles;
};

// The store holding `r`, found through its root (a record of no store: nil).
const TNTFS_FILES* StoreOfRecord(const TNTFS_FILES_ARRAY& m, const TMFT_RECORD* r);
