/*
 * Keeps the header titles and column alignment for the item models; a model forwards headerData to
 * HeaderData and builds its flags with RowFlags.
 */
#include "ui/column_titles.h"

TColumnTitles::TColumnTitles(int count, bool (*rightAligned)(int column))
    : FCount(count), FRightAligned(rightAligned) {
  Set({});
}

void TColumnTitles::Set(const QStringList& titles) {
  // Padding below guarantees at least FCount titles, so HeaderData can index any section under
  // FCount; any extra titles are kept but never shown.
  FTitles = titles;
  while (FTitles.size() < FCount) FTitles << QString();
}

QVariant TColumnTitles::HeaderData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= FCount) return {};
  if (role == Qt::DisplayRole) return FTitles[section].trimmed();
  if (role == Qt::TextAlignmentRole) return Alignment(section);
  return {};
}

QVariant TColumnTitles::Alignment(int column) const {
  // The same value serves headers and cells, so a column's title lines up with its numbers.
  return QVariant::fromValue(Qt::Alignment((FRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

Qt::ItemFlags RowFlags(const QModelIndex& index, Qt::ItemFlags extra) {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | extra;
}
