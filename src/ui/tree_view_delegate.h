// Paints the tree view's cells: icons and attribute colours in the name column, the
// "% of Parent" bar, numbers cut on the left with a red mark when they do not fit,
// struck-out deleted entries and the bracketed allocated size of a further hard-link
// name. The texts come from the model (export/tree_row_text.h); only drawing is here.
#pragma once

#include <QIcon>
#include <QStyle>
#include <QStyledItemDelegate>
#include <map>

class TFileAssociationDetails;

class TTreeViewDelegate : public QStyledItemDelegate {
 public:
  TTreeViewDelegate(TFileAssociationDetails& fass, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), FFass(fass) {}

  // The dark appearance: bars turn grey and darker, frames and colours follow.
  bool Dark = false;
  // Odd rows among their siblings get a tinted background.
  bool AlternateRows = false;
  // Each row ends in a thin line.
  bool HorizontalLines = false;
  // The sorted column, whose cells are tinted.
  int SortColumn = -1;
  // Rows are this tall (the view font's "Wj" + 7).
  int RowHeight = 20;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The bar colour of a node at `level`, by the appearance.
  static QColor BarColor(int level, bool dark);

 private:
  const QIcon& Icon(QStyle::StandardPixmap which, QStyle* style, const QWidget* widget) const;
  void PaintName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void PaintPercent(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  // Files show their type's icon; the cache is the window's, shared by every view.
  TFileAssociationDetails& FFass;
  mutable std::map<QStyle::StandardPixmap, QIcon> FIcons;
  mutable QStyle* FIconStyle = nullptr;
};
