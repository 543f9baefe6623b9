// The file-types panel beside the tree view: every extension of the results with its
// totals, share, treemap colour swatch, the system's icon and type name; sortable by
// every column; "Select" selects every file of a type in the tree view.
//
// The rows are the statistics' rows (TFileTypeStats::Rows); the model keeps only their
// order. Whoever rebuilds or clears the statistics calls Clear first and Reload after.
// Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/scan_results.h"
#include "export/value_format.h"
#include "treemap/treemap_colors.h"
#include "ui/column_titles.h"

class QMenu;
class QTreeView;
class TFileAssociationDetails;

// The file-types table's columns, by index (shown in the order 5, 4, 0, 3, 1, 6, 2).
enum TFileTypeColumn { ftType = 0, ftSize, ftFiles, ftPercent, ftExtension, ftSwatch, ftAllocated, kFileTypeColumnCount };

class TFileTypesModel : public QAbstractTableModel {
 public:
  enum TRole { PercentRole = Qt::UserRole + 1, ExtensionRole };

  TFileTypesModel(TScanResults& results, const TValueFormat& format, TFileAssociationDetails& fass,
                  QObject* parent = nullptr);

  void Reload();
  void Clear();
  void Sort(int column, bool ascending);
  void TextsChanged();
  void SetColumnTitles(const QStringList& titles);
  int SortColumn() const { return FSortColumn; }
  bool Ascending() const { return FAscending; }
  // The rows in the order shown.
  std::vector<TFileTypeRow> RowsInViewOrder() const;
  const TFileTypeRow* RowAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  void ApplySort();
  TScanResults& FResults;
  const TValueFormat& FFormat;
  TFileAssociationDetails& FFass;
  std::vector<size_t> FOrder;  // indexes into FResults.FileTypes.Rows
  int FSortColumn = ftSize;
  bool FAscending = false;
  TColumnTitles FTitles;
};

class TFileTypesDelegate : public QStyledItemDelegate {
 public:
  TFileTypesDelegate(TTreemapColors& colors, TFileAssociationDetails& fass, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), FColors(colors), FFass(fass) {}
  bool Dark = false;
  bool AlternateRows = false;
  int RowHeight = 20;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TTreemapColors& FColors;
  TFileAssociationDetails& FFass;
};

class TFileTypesPanel : public QWidget {
 public:
  TFileTypesPanel(TScanResults& results, const TValueFormat& format, TTreemapColors& colors,
                  TFileAssociationDetails& fass, QWidget* parent = nullptr);

  void Reload();
  void Clear();
  void ApplyTranslatedCaptions();
  void TextsChanged();
  void SetAppearance(bool dark, bool alternateRows, int rowHeight, const QFont& font);
  // The actions the pop-up menus offer beside "Select".
  void SetMenuActions(QAction* exportFileTypes, QAction* showFileTypes);

  QTreeView* View() const { return vstExt; }
  TFileTypesModel* Model() const { return FModel; }
  // Called by "Select" with the row's extension (lower case with its dot, empty for
  // files without one).
  std::function<void(const std::u16string&)> OnSelectExtension;

 private:
  void HeaderClicked(int column);
  void ContextMenu(const QPoint& at);
  void SelectRow(int row);

  QTreeView* vstExt = nullptr;
  TFileTypesModel* FModel = nullptr;
  TFileTypesDelegate* FDelegate = nullptr;
  QMenu* popExt = nullptr;
  QMenu* popExt2 = nullptr;
  QAction* mnuExtSelect = nullptr;
  int FMenuRow = -1;  // the row the pop-up was opened on (the menu's Tag)
};
