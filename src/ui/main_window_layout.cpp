// The main window's widgets, top to bottom: the administrator bar, the top panel
// (source list, Scan and Cancel, status and progress; the selection's space figures;
// the product label), the filter bar and the pages (tree view with the file-types panel
// and the treemap below; file view; about).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/elevation.h"
#include "platform/mount_table.h"
#include "ui/file_association_details.h"
#include "ui/file_types_panel.h"
#include "ui/file_view_page.h"
#include "ui/filter_edit.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/tree_view_delegate.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

namespace {

constexpr const char* kVersionDate = "2026/12/13";

// Default column widths at 96 dots per inch, by column index, and the order on screen:
// Folder, % of Parent, Size, Allocated, Items, Files, Folders, Modified, Attributes.
constexpr int kColumnWidths[kTreeColumnCount] = {227, 81, 90, 70, 140, 70, 70, 70, 90};
constexpr int kColumnPositions[kTreeColumnCount] = {0, 1, 2, 5, 7, 8, 6, 4, 3};

QLabel* Label(const QString& name, QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAlignment(align);
  return l;
}

QLabel* BoldValue(const QString& name, QWidget* parent) {
  QLabel* l = Label(name, parent, Qt::AlignRight | Qt::AlignVCenter);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setText(QStringLiteral("n/a"));
  return l;
}

QString ProductText() {
  QString text = QStringLiteral("Quorvel v") + QStringLiteral(QV_VERSION);
#if defined(__x86_64__)
  text += QStringLiteral(" x64");
#endif
  return text;
}

}  // namespace

// The bars and the top panel stack above the pages with no margins or spacing. The tab widget gets
// stretch 1, so it takes all the height the fixed-height bars leave. The three pages are built
// before they are added as tabs. The tabs get no title text here.
void TfrmQuorvelMain::BuildLayout() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildUpdateBar());
  column->addWidget(BuildWarningBar());
  column->addWidget(BuildTopPanel());
  column->addWidget(BuildFilterBar());
  pcMain = new QTabWidget(central);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setDocumentMode(true);
  tsTree = BuildTreePage();
  tsFiles = BuildFilePage();
  tsAbout = BuildAboutPage();
  pcMain->addTab(tsTree, QString());
  pcMain->addTab(tsFiles, QString());
  pcMain->addTab(tsAbout, QString());
  column->addWidget(pcMain, 1);
  setCentralWidget(central);
  setWindowTitle(ProductText());
  setMinimumSize(960, 250);
}

// The restart button starts disabled.
QWidget* TfrmQuorvelMain::BuildWarningBar() {
  panWarning = new QFrame(this);
  panWarning->setObjectName(QStringLiteral("panWarning"));
  panWarning->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(panWarning);
  row->setContentsMargins(6, 4, 6, 4);
  btnRestart = new QPushButton(panWarning);
  btnRestart->setObjectName(QStringLiteral("btnRestart"));
  btnRestart->setEnabled(false);
  // The button is enabled only while the action is enabled and no scan runs. The check runs again
  // only when the action itself changes, so the start or end of a scan alone does not update it.
  connect(Action("actRestartAsAdmin"), &QAction::changed, btnRestart,
          [this] { btnRestart->setEnabled(Action("actRestartAsAdmin")->isEnabled() && !FScanInProgress); });
  imgWarning = Label(QStringLiteral("imgWarning"), panWarning);
  // The warning icon is drawn at the style's small-icon size, so it matches the text height rather
  // than the large message-box size.
  const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
  imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
  lblWarning = Label(QStringLiteral("lblWarning"), panWarning);
  lblWarning->setWordWrap(true);
  cbDontShowWarning = new QCheckBox(panWarning);
  cbDontShowWarning->setObjectName(QStringLiteral("cbDontShowWarning"));
  row->addWidget(btnRestart);
  row->addWidget(imgWarning);
  // Only the text gets stretch 1, so a long message wraps in the middle while the button, icon and
  // check box keep their natural widths.
  row->addWidget(lblWarning, 1);
  row->addWidget(cbDontShowWarning);
  return panWarning;
}

QWidget* TfrmQuorvelMain::BuildTopPanel() {
  panTop = new QFrame(this);
  panTop->setObjectName(QStringLiteral("panTop"));
  auto* row = new QHBoxLayout(panTop);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(16);

  // Left: the source, Scan/Cancel, the filter button; status and progress below.
  auto* left = new QGridLayout;
  left->setHorizontalSpacing(6);
  left->setVerticalSpacing(4);
  lblSelect = Label(QStringLiteral("lblSelect"), panTop);
  cbDrive = new QComboBox(panTop);
  cbDrive->setObjectName(QStringLiteral("cbDrive"));
  // The width is set for 28 characters plus the icon rather than for the longest entry, so a long
  // source name cannot widen the top panel.
  cbDrive->setMaxVisibleItems(26);
  cbDrive->setMinimumContentsLength(28);
  cbDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  btnScan = new QPushButton(panTop);
  btnScan->setObjectName(QStringLiteral("btnScan"));
  btnCancel = new QPushButton(panTop);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Scan and Cancel are placed in the same cell below. Cancel starts hidden, so only one of the
  // two shows at a time.
  btnCancel->setVisible(false);
  sbFilter = new QToolButton(panTop);
  sbFilter->setObjectName(QStringLiteral("sbFilter"));
  sbFilter->setCheckable(true);
  sbFilter->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  lblStatus = Label(QStringLiteral("lblStatus"), panTop);
  lblStatus->setMinimumWidth(200);
  ProgressBar1 = new QProgressBar(panTop);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumHeight(14);
  left->addWidget(lblSelect, 0, 0);
  left->addWidget(cbDrive, 0, 1);
  left->addWidget(btnScan, 0, 2);
  left->addWidget(btnCancel, 0, 2);
  left->addWidget(sbFilter, 0, 3);
  // Status and progress span all four columns, the full width of the row above.
  left->addWidget(lblStatus, 1, 0, 1, 4);
  left->addWidget(ProgressBar1, 2, 0, 1, 4);
  // Only the source list's column stretches; the label and buttons keep their natural widths.
  left->setColumnStretch(1, 1);
  // The left and middle groups share the width 3 to 3, and the product label gets 1.
  row->addLayout(left, 3);

  // Middle: what is selected and its space figures.
  auto* middle = new QGridLayout;
  middle->setHorizontalSpacing(8);
  middle->setVerticalSpacing(2);
  lblSelection = Label(QStringLiteral("lblSelection"), panTop, Qt::AlignRight | Qt::AlignVCenter);
  lblDrive = BoldValue(QStringLiteral("lblDrive"), panTop);
  // lblDrive is bold like the space figures and also starts as "n/a", but it is left-aligned so
  // the serial label can follow it.
  lblDrive->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblDriveSerial = Label(QStringLiteral("lblDriveSerial"), panTop);
  // The serial can be selected with the mouse, so it can be copied.
  lblDriveSerial->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblTotal_Space = Label(QStringLiteral("lblTotal_Space"), panTop, Qt::AlignRight | Qt::AlignVCenter);
  lblSpace_Used = Label(QStringLiteral("lblSpace_Used"), panTop, Qt::AlignRight | Qt::AlignVCenter);
  lblSpace_Free = Label(QStringLiteral("lblSpace_Free"), panTop, Qt::AlignRight | Qt::AlignVCenter);
  lblReserved_Space = Label(QStringLiteral("lblReserved_Space"), panTop, Qt::AlignRight | Qt::AlignVCenter);
  lblTotalSpace = BoldValue(QStringLiteral("lblTotalSpace"), panTop);
  lblSpaceUsed = BoldValue(QStringLiteral("lblSpaceUsed"), panTop);
  lblSpaceFree = BoldValue(QStringLiteral("lblSpaceFree"), panTop);
  lblReservedSpace = BoldValue(QStringLiteral("lblReservedSpace"), panTop);
  lblSpaceUsedPerc = Label(QStringLiteral("lblSpaceUsedPerc"), panTop);
  lblSpaceFreePerc = Label(QStringLiteral("lblSpaceFreePerc"), panTop);
  auto* selection = new QHBoxLayout;
  selection->setSpacing(6);
  selection->addWidget(lblDrive);
  selection->addWidget(lblDriveSerial, 1);
  middle->addWidget(lblSelection, 0, 0);
  // The selection row spans columns 1 to 5. The figure rows below use those columns separately:
  // value, percentage, and then the reserved space's caption and value.
  middle->addLayout(selection, 0, 1, 1, 5);
  middle->addWidget(lblTotal_Space, 1, 0);
  middle->addWidget(lblTotalSpace, 1, 1);
  // Reserved space sits beside the total in columns 3 and 4. Only Used and Free have a percentage,
  // in column 2.
  middle->addWidget(lblReserved_Space, 1, 3);
  middle->addWidget(lblReservedSpace, 1, 4);
  middle->addWidget(lblSpace_Used, 2, 0);
  middle->addWidget(lblSpaceUsed, 2, 1);
  middle->addWidget(lblSpaceUsedPerc, 2, 2);
  middle->addWidget(lblSpace_Free, 3, 0);
  middle->addWidget(lblSpaceFree, 3, 1);
  middle->addWidget(lblSpaceFreePerc, 3, 2);
  middle->setColumnMinimumWidth(1, 90);
  middle->setColumnMinimumWidth(2, 60);
  middle->setColumnMinimumWidth(4, 70);
  // Column 5 holds nothing but stretch, which pushes the figures to the left instead of spreading
  // them.
  middle->setColumnStretch(5, 1);
  row->addLayout(middle, 3);

  // Right: the product and its version.
  lblQuorvel = Label(QStringLiteral("lblQuorvel"), panTop, Qt::AlignRight | Qt::AlignTop);
  lblQuorvel->setText(ProductText());
  QFont f = lblQuorvel->font();
  f.setBold(true);
  // The product name is shown 20% larger than the panel's font.
  f.setPointSizeF(f.pointSizeF() * 1.2);
  lblQuorvel->setFont(f);
  row->addWidget(lblQuorvel, 1, Qt::AlignRight | Qt::AlignTop);
  return panTop;
}

QWidget* TfrmQuorvelMain::BuildFilterBar() {
  panFilter = new QFrame(this);
  panFilter->setObjectName(QStringLiteral("panFilter"));
  panFilter->setFrameShape(QFrame::StyledPanel);
  // The filter bar starts hidden and takes no height until shown.
  panFilter->setVisible(false);
  auto* grid = new QGridLayout(panFilter);
  grid->setContentsMargins(8, 4, 8, 4);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  // The factory is used only within this method, so capturing by reference is enough. An edit
  // named edFilterInclude gets an inner line edit named edFilterIncludeEdit. Any change to an
  // edit's history saves the settings at once.
  auto box = [&](const QString& name) {
    auto* b = new TFilterEdit(panFilter);
    b->setObjectName(name);
    b->lineEdit()->setObjectName(name + QStringLiteral("Edit"));
    b->OnHistoryChanged = [this] { SaveSettingsNow(); };
    return b;
  };
  lblFilterInclude = Label(QStringLiteral("lblFilterInclude"), panFilter);
  lblFilterExclude = Label(QStringLiteral("lblFilterExclude"), panFilter);
  edFilterInclude = box(QStringLiteral("edFilterInclude"));
  edFilterExclude = box(QStringLiteral("edFilterExclude"));
  btnClear = new QPushButton(panFilter);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnApply = new QPushButton(panFilter);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setDefault(true);
  rbMatchFilenameFilter = new QRadioButton(panFilter);
  rbMatchFilenameFilter->setObjectName(QStringLiteral("rbMatchFilenameFilter"));
  rbMatchPathFilter = new QRadioButton(panFilter);
  rbMatchPathFilter->setObjectName(QStringLiteral("rbMatchPathFilter"));
  // Both radio buttons share one parent, so they exclude each other. Path matching is the starting
  // choice.
  rbMatchPathFilter->setChecked(true);
  grid->addWidget(lblFilterInclude, 0, 0);
  grid->addWidget(edFilterInclude, 0, 1);
  grid->addWidget(btnClear, 0, 2);
  grid->addWidget(rbMatchFilenameFilter, 0, 3);
  grid->addWidget(lblFilterExclude, 1, 0);
  grid->addWidget(edFilterExclude, 1, 1);
  grid->addWidget(btnApply, 1, 2);
  grid->addWidget(rbMatchPathFilter, 1, 3);
  grid->setColumnStretch(1, 1);
  return panFilter;
}

QWidget* TfrmQuorvelMain::BuildTreePage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsTree"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The vertical splitter holds splExt on top and the treemap below. splExt holds the tree view on
  // the left and the file-types panel on the right. Neither splitter lets a pane collapse to
  // nothing.
  splTreemap = new QSplitter(Qt::Vertical, page);
  splTreemap->setObjectName(QStringLiteral("splTreemap"));
  splTreemap->setChildrenCollapsible(false);
  splExt = new QSplitter(Qt::Horizontal, splTreemap);
  splExt->setObjectName(QStringLiteral("splExt"));
  splExt->setChildrenCollapsible(false);

  vst = new QTreeView(splExt);
  vst->setObjectName(QStringLiteral("vst"));
  // The model shows FResults, formatted through FFormat. It asks the window for each root's
  // caption through RootCaption.
  FTreeModel = new TResultTreeModel(FResults, FFormat, this);
  FTreeModel->RootCaption = [this](const TNTFS_FILES* store) { return RootCaption(store); };
  vst->setModel(FTreeModel);
  // The file association details are created by whichever builder runs first. The tree delegate,
  // the file-types panel and the file page then share that one object.
  if (!fass) fass = new TFileAssociationDetails(this);
  FTreeDelegate = new TTreeViewDelegate(*fass, vst);
  // When association details arrive, the tree's viewport repaints so the rows can show them.
  connect(fass, &TFileAssociationDetails::Fetched, vst->viewport(), qOverload<>(&QWidget::update));
  vst->setItemDelegate(FTreeDelegate);
  vst->setUniformRowHeights(true);
  vst->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vst->setSelectionBehavior(QAbstractItemView::SelectRows);
  vst->setAllColumnsShowFocus(true);
  vst->setExpandsOnDoubleClick(true);
  vst->setMouseTracking(true);
  // The view does not sort on its own, but the header still shows a sort indicator.
  vst->setSortingEnabled(false);
  vst->setMinimumHeight(60);
  QHeaderView* header = vst->header();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  // These are the 96-dots-per-inch widths, set as they stand with no scaling here.
  for (int i = 0; i < kTreeColumnCount; ++i) header->resizeSection(i, kColumnWidths[i]);
  // Positions are filled from 0 upward. For each position, the column whose target is that
  // position moves there from wherever it currently sits, which shifts only the sections at or
  // after it. Positions already filled stay put. Example: at position 3 the loop finds index 8,
  // Attributes, and moves it from visual 8 to 3.
  for (int position = 0; position < kTreeColumnCount; ++position)
    for (int i = 0; i < kTreeColumnCount; ++i)
      if (kColumnPositions[i] == position) header->moveSection(header->visualIndex(i), position);

  if (!fass) fass = new TFileAssociationDetails(this);
  // panExt and FFileTypes name the same panel, which becomes splExt's second pane.
  panExt = FFileTypes = new TFileTypesPanel(FResults, FFormat, FColors, *fass, splExt);
  // The tree view gets three parts of the width to the file-types panel's one.
  splExt->setStretchFactor(0, 3);
  splExt->setStretchFactor(1, 1);

  panTreemap = new TTreemapPanel(FResults, FColors, FFormat, splTreemap);
  panTreemap->setObjectName(QStringLiteral("panTreemap"));
  panTreemap->setMinimumHeight(30);
  // The tree area gets three parts of the height to the treemap's two.
  splTreemap->setStretchFactor(0, 3);
  splTreemap->setStretchFactor(1, 2);
  column->addWidget(splTreemap, 1);

  auto* status = new QFrame(page);
  status->setObjectName(QStringLiteral("sbTree"));
  status->setFrameShape(QFrame::StyledPanel);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(4, 2, 4, 2);
  sbTreeSelection = Label(QStringLiteral("sbTreeSelection"), status);
  sbTreePath = Label(QStringLiteral("sbTreePath"), status);
  // A minimum width of 0 lets a long path be cut off instead of widening the window.
  sbTreePath->setMinimumWidth(0);
  statusRow->addWidget(sbTreeSelection);
  auto* divider = new QFrame(status);
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Sunken);
  statusRow->addWidget(divider);
  // The path takes whatever width the fixed-width selection label (see UpdateStatusPanelWidths)
  // and the divider leave.
  statusRow->addWidget(sbTreePath, 1);
  column->addWidget(status);
  return page;
}

QWidget* TfrmQuorvelMain::BuildFilePage() {
  if (!fass) fass = new TFileAssociationDetails(this);
  // The file view page is itself the tab's widget.
  FFileView = new TFileViewPage(FResults, FFormat, *fass, this);
  return FFileView;
}

QWidget* TfrmQuorvelMain::BuildAboutPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsAbout"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  auto* title = Label(QStringLiteral("lblAboutTitle"), page);
  title->setText(ProductText());
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.5);
  title->setFont(f);
  lblAboutText = Label(QStringLiteral("lblAboutText"), page);
  lblAboutText->setWordWrap(true);
  lblAboutText->setText(
      QStringLiteral("A disk-space analyser: it reads a drive, a folder, a dump of an NTFS Master File Table or "
                     "an exported CSV file, totals every folder and shows where the space goes as a tree, "
                     "a list of the largest files, a table of file types and a treemap.\n\nVersion Date: ") +
      QString::fromLatin1(kVersionDate));
  column->addWidget(title);
  column->addWidget(lblAboutText);
  column->addStretch(1);
  return page;
}

void TfrmQuorvelMain::ApplyViewFont() {
  // The views' font: the window's, at TreeFontHeight pixels at 96 dots per inch.
  QFont font = QApplication::font();
  // When the vertical DPI is unknown, 96 is used. Example: TreeFontHeight 12 at 144 DPI gives 12 ×
  // 144 / 96 = 18 pixels. The max keeps the size at least 1.
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  font.setPixelSize(std::max(1, TreeFontHeight * dpi / 96));
  vst->setFont(font);
  vst->header()->setFont(font);
  // "Wj" covers both a tall capital and a descender, so its box height plus 7 pixels is the row
  // height. The delegate, the file view and the file-types panel all get this same value.
  TreeRowHeight = QFontMetrics(font).boundingRect(QStringLiteral("Wj")).height() + 7;
  FTreeDelegate->RowHeight = TreeRowHeight;
  FFileView->SetAppearance(FDark, FAltRowColors, TreeRowHeight, font);
  FFileTypes->SetAppearance(FDark, FAltRowColors, TreeRowHeight, font);
  // Rows change height: the view measures them again (it keeps one height for all).
  vst->doItemsLayout();
}

void TfrmQuorvelMain::UpdateStatusPanelWidths() {
  // The selection panel is 450 pixels at 96 DPI, scaled with integer division. At 120 DPI it is
  // 450 × 120 / 96 = 562 pixels.
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  sbTreeSelection->setFixedWidth(450 * dpi / 96);
}

bool TfrmQuorvelMain::ReadsThroughHelper() const {
  // Any one of the three is enough: the startup Admin setting, FReadThroughHelper, or the checked
  // actRunAsAdmin action.
  return FStartup.Settings.Admin || FReadThroughHelper || Action("actRunAsAdmin")->isChecked();
}

void TfrmQuorvelMain::UpdateWarningPanel() {
  // Raised rights are what reading an NTFS drive's table directly takes: the bar shows
  // while a mounted NTFS drive cannot be read that way, and never on a machine without
  // one, where there is nothing they would change.
  bool unreadableNtfs = false;
  // A single source is enough. Its file system type is an NTFS mount type, but it is not listed as
  // DT_NTFSDRIVE.
  for (const TSourceItem& item : FSources.Items)
    unreadableNtfs |= IsNtfsMountType(item.FsType) && item.Kind != DT_NTFSDRIVE;
  // The bar shows only when such a source exists, reads do not go through the helper, and
  // IsElevated(true) is false.
  panWarning->setVisible(unreadableNtfs && !ReadsThroughHelper() && !IsElevated(true));
  // Checking the box hides the text, the icon and the box itself, so this bar offers no way to
  // uncheck it. While the bar shows, only the restart button remains.
  const bool hideText = cbDontShowWarning->isChecked();
  lblWarning->setVisible(!hideText);
  imgWarning->setVisible(!hideText);
  cbDontShowWarning->setVisible(!hideText);
}
