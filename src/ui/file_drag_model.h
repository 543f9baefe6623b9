// A view's model whose rows leave the program as files when dragged: the tree view's and
// the file view's. The drag carries the files of the view's selection as the window
// makes them (the same paths the file actions use), not the rows it started on.
#pragma once

#include <QAbstractItemModel>
#include <QMimeData>
#include <QStringList>
#include <functional>

class TFileDragModel : public QAbstractItemModel {
 public:
  using QAbstractItemModel::QAbstractItemModel;

  // Makes the drag's data; none: nothing is dragged.
  std::function<QMimeData*()> DragData;

  QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
  QMimeData* mimeData(const QModelIndexList&) const override { return DragData ? DragData() : nullptr; }
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
};
