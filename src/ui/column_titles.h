// What the views' models say about their columns: the titles, the alignment of each
// column's title and cells (numbers to the right), and the flags of a row. One place
// for the tree view, the file view and the file-types table.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QVariant>

class TColumnTitles {
 public:
  // `count` columns; `rightAligned(column)` tells the columns that hold numbers.
  TColumnTitles(int count, bool (*rightAligned)(int column));

  int Count() const { return FCount; }
  // Takes the titles, padded with empty ones up to the column count.
  void Set(const QStringList& titles);
  // headerData of a horizontal section: its title without surrounding blanks, and its
  // alignment; nothing for other sections and roles.
  QVariant HeaderData(int section, Qt::Orientation orientation, int role) const;
  // The Qt::TextAlignmentRole of a column's cells and title.
  QVariant Alignment(int column) const;

 private:
  int FCount;
  bool (*FRightAligned)(int column);
  QStringList FTitles;
};

// The flags of a row of the views: enabled and selectable (nothing for the invisible
// root), plus `extra`.
Qt::ItemFlags RowFlags(const QModelIndex& index, Qt::ItemFlags extra = {});
