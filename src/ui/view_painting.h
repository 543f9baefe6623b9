// What the delegates of the tree view, the file view and the file-types table paint
// alike: colours from the treemap's BGR values and the background of a row's cells.
#pragma once

#include <QColor>
#include <QModelIndex>
#include <QStyleOptionViewItem>

#include "treemap/hls_color.h"

class QPainter;

inline QColor FromBgr(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The background of a cell before the style draws the selection and focus: every second
// row shaded when `alternateRows`, otherwise the cells of `sortColumn` (-1: none)
// tinted. A selected row keeps the style's own.
void PaintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        bool alternateRows, bool dark, int sortColumn);
