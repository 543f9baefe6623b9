// The tree view's model: a thin adapter over the results tree (TResultTree). An index
// carries its node id (createIndex(row, column, id)); nothing is copied, and rows are
// made by the tree only when the view asks for them. Node ids survive sorting, so after
// a re-sort each persistent index (expanded folders, the selection) is remapped with
// one createIndex(Row(id), column, id) instead of being rebuilt.
//
// Whoever changes the results object (a scan loading, a filter, clearing) brackets the
// change with BeginReload and EndReload, so that no view ever reads a node or a store
// that is being replaced. Main thread only.
#pragma once


#include "app/scan_results.h"
#include "export/tree_row_text.h"
#include "export/value_format.h"
#include "ui/column_titles.h"
#include "ui/file_drag_model.h"

class TResultTreeModel : public TFileDragModel {
  Q_OBJECT

 public:
  // Data roles beyond Qt's: the node's percentage of its parent as a float, and its
  // TreeNodeData pointer (for the delegate's painting).
  enum TRole { PercentRole = Qt::UserRole + 1, NodeRole };

  TResultTreeModel(TScanResults& results, const TValueFormat& format, QObject* parent = nullptr);

  // Around anything that rebuilds or clears results.Tree.
  void BeginReload();
  void EndReload();

  TNodeId NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(TNodeId node, int column = 0) const;
  TResultTree& Tree() const { return FResults.Tree; }

  // Re-sorts the tree; persistent indexes follow their nodes.
  void SetSort(TTreeSort sort);
  // Every cell shows new texts (display unit, decimals, language): repaint everything.
  void TextsChanged();

  // The caption of a source's root row (the source list's entry for a drive).
  TRootCaption RootCaption;
  // Column titles, in TTreeColumn order.
  void SetColumnTitles(const QStringList& titles);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TScanResults& FResults;
  const TValueFormat& FFormat;
  TColumnTitles FTitles;
  bool FReloading = false;
};
