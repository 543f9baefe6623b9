/*
 * Shows the per-extension statistics as a sortable table. The model owns no rows, only FOrder, a
 * list of positions in the results' file-type rows, and it reorders that list to sort. The
 * delegate paints each cell: a cushion swatch, a percent bar, the icon with the extension, or
 * plain text. The panel wires the view, the header clicks and two pop-up menus to the model.
 * Sorting by type first writes the descriptions from the association details into the shared rows.
 * Names and icons can arrive later: the cells request unknown extensions, and the details' Fetched
 * signal repaints the viewport.
 */
#include "ui/file_types_panel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/fold_table.h"
#include "base/name_codec.h"
#include "treemap/cushion.h"
#include "treemap/hls_color.h"
#include "treemap/ui_theme.h"
#include "ui/file_association_details.h"
#include "ui/ui_text.h"
#include "ui/view_painting.h"

namespace {

constexpr int kTextMargin = 4;
constexpr int kColumnOrder[kFileTypeColumnCount] = {ftSwatch, ftExtension, ftType, ftPercent, ftSize, ftAllocated, ftFiles};
// Widths follow the column index, so ftType gets 150, ftPercent 90 and ftSwatch 25.
constexpr int kWidths[kFileTypeColumnCount] = {150, 80, 60, 90, 80, 25, 80};

// Numeric columns are right-aligned. The delegate also draws its red overflow marker only in these
// columns.
bool RightAligned(int column) { return column == ftSize || column == ftFiles || column == ftPercent || column == ftAllocated; }


// The translated text is trimmed, so padding in the source string never reaches the cell.
QString NoExtensionText() { return Tr(u"(无扩展名)        ").trimmed(); }

}  // namespace

// --- model ----------------------------------------------------------------------------

TFileTypesModel::TFileTypesModel(TScanResults& results, const TValueFormat& format, TFileAssociationDetails& fass,
                                 QObject* parent)
    : QAbstractTableModel(parent),
      FResults(results),
      FFormat(format),
      FFass(fass),
      FTitles(kFileTypeColumnCount, RightAligned) {}

void TFileTypesModel::Reload() {
  beginResetModel();
  FOrder.resize(FResults.FileTypes.Rows.size());
  // The identity order 0..n-1 is sorted with the current column and direction. A reset is needed
  // because the row count can change.
  for (size_t i = 0; i < FOrder.size(); ++i) FOrder[i] = i;
  ApplySort();
  endResetModel();
}

void TFileTypesModel::Clear() {
  beginResetModel();
  FOrder.clear();
  endResetModel();
}

void TFileTypesModel::Sort(int column, bool ascending) {
  FSortColumn = column;
  FAscending = ascending;
  // The row count stays the same, so only the order is rebuilt, between layout signals.
  emit layoutAboutToBeChanged();
  ApplySort();
  emit layoutChanged();
  emit headerDataChanged(Qt::Horizontal, 0, kFileTypeColumnCount - 1);
}

void TFileTypesModel::ApplySort() {
  std::vector<TFileTypeRow>& rows = FResults.FileTypes.Rows;
  // With the swatch as sort key, the current order is left as it is.
  if (FSortColumn == ftSwatch) return;
  if (FSortColumn == ftType) {
    // Every name is needed before sorting by names.
    bool added = false;
    // AddExtension reports whether any extension was new, and only then are icons and descriptions
    // fetched, once for all of them.
    for (const TFileTypeRow& r : rows) added |= FFass.AddExtension(QStr(r.Extension));
    if (added) FFass.GetFileIconsAndDescriptions();
    // Descriptions are written into the shared statistics rows, so later sorts and other readers
    // of the rows reuse them. Rows that already have one keep it.
    for (TFileTypeRow& r : rows)
      if (r.Description.empty()) r.Description = U16(FFass.Description(QStr(r.Extension)));
  }
  const int column = FSortColumn;
  auto less = [&](size_t ia, size_t ib) {
    const TFileTypeRow& a = rows[ia];
    const TFileTypeRow& b = rows[ib];
    switch (column) {
      case ftType: {
        // Without a description the extension is the key, so an undescribed type sorts by its
        // extension among the described ones.
        const std::u16string& ka = a.Description.empty() ? a.Extension : a.Description;
        const std::u16string& kb = b.Description.empty() ? b.Extension : b.Description;
        return CompareNames(ka.c_str(), kb.c_str()) < 0;
      }
      case ftSize: return a.TotalSize < b.TotalSize;
      case ftFiles: return a.FileCount < b.FileCount;
      // Percent sorts by allocation. This matches data, which shows the allocation share whenever
      // the sort column is not Size.
      case ftPercent:
      case ftAllocated: return a.TotalAlloc < b.TotalAlloc;
      // Extension, and any other column, compares the names in byte form.
      default: return NameToBytes(a.Extension) < NameToBytes(b.Extension);
    }
  };
  // stable_sort keeps equal keys in their previous order, so sorting by Files after Size leaves
  // equal counts in size order. Descending swaps the arguments instead of negating the result, so
  // equal keys still compare false both ways.
  std::stable_sort(FOrder.begin(), FOrder.end(), [&](size_t a, size_t b) { return FAscending ? less(a, b) : less(b, a); });
}

void TFileTypesModel::TextsChanged() {
  emit headerDataChanged(Qt::Horizontal, 0, kFileTypeColumnCount - 1);
  // With no rows, rowCount() - 1 is -1 and index would be invalid, so the signal is skipped.
  if (!FOrder.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kFileTypeColumnCount - 1));
}

void TFileTypesModel::SetColumnTitles(const QStringList& titles) {
  FTitles.Set(titles);
  emit headerDataChanged(Qt::Horizontal, 0, kFileTypeColumnCount - 1);
}

std::vector<TFileTypeRow> TFileTypesModel::RowsInViewOrder() const {
  std::vector<TFileTypeRow> out;
  // The rows are copied, so a later sort or reload does not change the returned list.
  for (size_t i : FOrder) out.push_back(FResults.FileTypes.Rows[i]);
  return out;
}

const TFileTypeRow* TFileTypesModel::RowAt(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= FOrder.size()) return nullptr;
  // View row n maps through FOrder to the statistics row. A row outside the range gives null.
  return &FResults.FileTypes.Rows[FOrder[static_cast<size_t>(row)]];
}

int TFileTypesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FOrder.size());
}

int TFileTypesModel::columnCount(const QModelIndex&) const { return kFileTypeColumnCount; }

QVariant TFileTypesModel::data(const QModelIndex& index, int role) const {
  const TFileTypeRow* row = RowAt(index.row());
  if (!row) return {};
  const QString ext = QStr(row->Extension);
  // The percentage shown follows the sort: sizes when sorted by Size, else allocations.
  const float percent = FSortColumn == ftSize ? row->SizePercent : row->AllocPercent;
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case ftType: {
          // Files with no extension show a fixed translated label instead of a looked-up type.
          if (ext.isEmpty()) return NoExtensionText();
          // Unknown extensions are requested here so their description can arrive later. The
          // panel's Fetched connection then repaints the view.
          if (!FFass.Known(ext)) FFass.Request(ext);
          return FFass.Description(ext);
        }
        case ftSize: return QStr(FFormat.FormatSize(row->TotalSize));
        case ftFiles: return QStr(FormatCount(row->FileCount, FFormat.FS()));
        case ftPercent: return QStr(FFormat.FormatPercent(percent));
        case ftExtension:
          // The extension cell also requests details, because the delegate paints this cell's icon
          // from them.
          if (!ext.isEmpty() && !FFass.Known(ext)) FFass.Request(ext);
          return ext;
        case ftAllocated: return QStr(FFormat.FormatSize(row->TotalAlloc));
        default: return {};
      }
    case Qt::TextAlignmentRole:
      return FTitles.Alignment(index.column());
    case PercentRole: return percent;
    case ExtensionRole: return ext;
    default: return {};
  }
}

QVariant TFileTypesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return FTitles.HeaderData(section, orientation, role);
}

// --- delegate -------------------------------------------------------------------------

QSize TFileTypesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // Rows take the fixed height set through SetAppearance, whatever the style suggests.
  s.setHeight(RowHeight);
  return s;
}

void TFileTypesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  opt.index = index;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const bool selected = opt.state & QStyle::State_Selected;
  PaintRowBackground(painter, opt, index, AlternateRows, Dark, -1);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  painter->save();
  // Clipping keeps the swatch, bar and text inside their own cell.
  painter->setClipRect(option.rect);
  // The rect is one pixel smaller so the bar's outline is drawn inside the cell.
  const QRect rect = option.rect.adjusted(0, 0, -1, -1);
  const QString ext = index.data(TFileTypesModel::ExtensionRole).toString();
  const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  painter->setFont(option.font);
  switch (index.column()) {
    case ftSwatch: {
      // A cushion with one ridge each way, in the extension's treemap colour.
      const int w = std::max(1, rect.width() + 6), h = std::max(1, rect.height());
      TTreemapBitmap bitmap(w, h);
      TCushionSurface surface;
      TShadingParams params;
      AddRidgeX(surface, 0, static_cast<float>(w), params.CushionHeight * params.CushionScale);
      AddRidgeY(surface, 0, static_cast<float>(h), params.CushionHeight * params.CushionScale);
      std::vector<float> scratch;
      // The extension is lower-cased before the colour lookup, so names that differ only in case
      // get the same swatch.
      const TColor color = FColors.GetExtensionColor(u"x" + U16(ext.toLower()));
      ShadeCushion(bitmap, 0, static_cast<float>(w), 0, static_cast<float>(h), surface, color, params, scratch);
      // QImage wraps the bitmap's bits without copying them. This works because the local bitmap
      // lives until drawImage has run.
      const QImage image(bitmap.Bits(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
                         QImage::Format_BGR888);
      painter->drawImage(QPoint(rect.left(), rect.top()), image, QRect(6, 0, rect.width(), rect.height()));
      break;
    }
    case ftPercent: {
      // The share is clamped to 0..100 so the bar never grows past the cell or gets a negative
      // width.
      const float p = std::clamp(index.data(TFileTypesModel::PercentRole).toFloat(), 0.0f, 100.0f);
      TColor bar = 0xFFA49D;
      if (Dark) {
        // In dark mode the bar colour becomes a weighted grey (0.3, 0.6, 0.1, rounded), then is
        // darkened to 0.7 brightness.
        const int grey = static_cast<int>(0.3 * GetRValue(bar) + 0.6 * GetGValue(bar) + 0.1 * GetBValue(bar) + 0.5);
        bar = ScaleLuminance(RGBColor(grey, grey, grey), 0.7);
      }
      // Bar width is the share of the rect's width: 50% of an 89-pixel rect gives 44 pixels.
      painter->fillRect(QRect(rect.left(), rect.top(), static_cast<int>(static_cast<float>(rect.width()) * p / 100.0f),
                              rect.height()),
                        FromBgr(bar));
      painter->setPen(Dark ? QColor(0x40, 0x40, 0x40) : QColor(0xE0, 0xE0, 0xE0));
      painter->drawRect(rect);
      painter->setPen(text);
      painter->drawText(rect.adjusted(0, 0, -kTextMargin, 0), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                        index.data().toString());
      break;
    }
    case ftExtension: {
      // The icon is at most 16 pixels square and shrinks on shorter rows. The text starts 4 pixels
      // past the icon's width.
      const int side = std::min(16, rect.height());
      const QIcon icon = FFass.Icon(ext);
      if (!icon.isNull()) icon.paint(painter, QRect(rect.left() + 2, rect.top() + (rect.height() - side) / 2, side, side));
      painter->setPen(text);
      painter->drawText(rect.adjusted(side + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, ext);
      break;
    }
    default: {
      const bool right = RightAligned(index.column());
      const QString shown = index.data().toString().trimmed();
      const QRect t = right ? rect.adjusted(0, 0, -kTextMargin, 0) : rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
      painter->setPen(text);
      painter->drawText(t, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, shown);
      // A red stripe at the left edge shows that a right-aligned value is wider than its cell.
      if (right && QFontMetrics(option.font).horizontalAdvance(shown) > t.width())
        painter->fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), Qt::red);
      break;
    }
  }
  painter->restore();
}

// --- panel ----------------------------------------------------------------------------

TFileTypesPanel::TFileTypesPanel(TScanResults& results, const TValueFormat& format, TTreemapColors& colors,
                                 TFileAssociationDetails& fass, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("panExt"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  vstExt = new QTreeView(this);
  vstExt->setObjectName(QStringLiteral("vstExt"));
  // The model and the delegate are children of the view and are deleted with it.
  FModel = new TFileTypesModel(results, format, fass, vstExt);
  FDelegate = new TFileTypesDelegate(colors, fass, vstExt);
  vstExt->setModel(FModel);
  vstExt->setItemDelegate(FDelegate);
  vstExt->setRootIsDecorated(false);
  vstExt->setItemsExpandable(false);
  vstExt->setUniformRowHeights(true);
  vstExt->setAllColumnsShowFocus(true);
  vstExt->setSelectionMode(QAbstractItemView::SingleSelection);
  vstExt->setSelectionBehavior(QAbstractItemView::SelectRows);
  vstExt->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = vstExt->header();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(25);
  // Sections are sized by column index before they are reordered.
  for (int i = 0; i < kFileTypeColumnCount; ++i) header->resizeSection(i, kWidths[i]);
  for (int position = 0; position < kFileTypeColumnCount; ++position)
    header->moveSection(header->visualIndex(kColumnOrder[position]), position);
  // The indicator starts at the model's defaults, Size and descending.
  header->setSortIndicator(FModel->SortColumn(), FModel->Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  column->addWidget(vstExt);

  popExt = new QMenu(this);
  popExt->setObjectName(QStringLiteral("popExt"));
  mnuExtSelect = popExt->addAction(QString());
  mnuExtSelect->setObjectName(QStringLiteral("mnuExtSelect"));
  popExt2 = new QMenu(this);
  popExt2->setObjectName(QStringLiteral("popExt2"));
  // Select acts on the row saved when the menu opened, not on whatever row is current when it is
  // clicked.
  connect(mnuExtSelect, &QAction::triggered, this, [this] { SelectRow(FMenuRow); });
  connect(header, &QHeaderView::sectionClicked, this, [this](int c) { HeaderClicked(c); });
  connect(vstExt, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ContextMenu(p); });
  connect(&fass, &TFileAssociationDetails::Fetched, vstExt->viewport(), qOverload<>(&QWidget::update));
}

void TFileTypesPanel::SetMenuActions(QAction* exportFileTypes, QAction* showFileTypes) {
  // The row menu offers export and show. The show action is also added to the menu for blank
  // space.
  popExt->addAction(exportFileTypes);
  popExt->addSeparator();
  popExt->addAction(showFileTypes);
  popExt2->addAction(showFileTypes);
}

void TFileTypesPanel::Reload() { FModel->Reload(); }
void TFileTypesPanel::Clear() { FModel->Clear(); }

void TFileTypesPanel::ApplyTranslatedCaptions() {
  QStringList titles;
  // The titles follow the column index. The empty entry at index 5 gives the swatch column an
  // empty title without going through translation.
  for (const char16_t* t : {u"文件类型", u"大小  ", u"文件", u"百分比", u"扩展名", u"", u"分配       "})
    titles << (*t ? Tr(t).trimmed() : QString());
  FModel->SetColumnTitles(titles);
  mnuExtSelect->setText(Tr(u"选择"));
}

void TFileTypesPanel::TextsChanged() {
  FModel->TextsChanged();
  vstExt->viewport()->update();
}

void TFileTypesPanel::SetAppearance(bool dark, bool alternateRows, int rowHeight, const QFont& font) {
  FDelegate->Dark = dark;
  FDelegate->AlternateRows = alternateRows;
  FDelegate->RowHeight = rowHeight;
  vstExt->setFont(font);
  vstExt->header()->setFont(font);
  // The items are laid out again so the new row height from sizeHint and the new font take effect.
  vstExt->doItemsLayout();
}

void TFileTypesPanel::HeaderClicked(int column) {
  // The header has already moved its indicator on the click. For the swatch or an out-of-range
  // column it is put back to the model's sort.
  if (column == ftSwatch || column < 0 || column >= kFileTypeColumnCount) {
    vstExt->header()->setSortIndicator(FModel->SortColumn(), FModel->Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    return;
  }
  // Clicking the sorted column again reverses it. A new column starts ascending for type and
  // extension and descending for the numbers.
  const bool ascending = column == FModel->SortColumn() ? !FModel->Ascending() : (column == ftType || column == ftExtension);
  // The wait cursor covers the sort, which for the type column may first fetch descriptions.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FModel->Sort(column, ascending);
  QApplication::restoreOverrideCursor();
  vstExt->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFileTypesPanel::ContextMenu(const QPoint& at) {
  const QModelIndex index = vstExt->indexAt(at);
  const QPoint global = vstExt->viewport()->mapToGlobal(at);
  if (!index.isValid()) {
    // A click on blank space opens the second menu, which holds only the show action.
    popExt2->popup(global);
    return;
  }
  // The clicked row becomes current, so the menu's row and the highlight match.
  vstExt->setCurrentIndex(index);
  FMenuRow = index.row();
  popExt->popup(global);
}

void TFileTypesPanel::SelectRow(int row) {
  const TFileTypeRow* r = FModel->RowAt(row);
  // Nothing happens if the row is gone or no handler is set.
  if (!r || !OnSelectExtension) return;
  vstExt->setCurrentIndex(FModel->index(row, ftExtension));
  OnSelectExtension(r->Extension);
}
