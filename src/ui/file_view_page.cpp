/*
 * Shows the largest files of the scan results in one tree view and rebuilds that list whenever the
 * search, options or sort column change. LoadFileList starts a build. The zero-interval timStep
 * timer then calls StepBuild repeatedly, and each call gives the duplicate search, then the
 * largest-files query, about 25 ms. FinishBuild hands the rows to the model. Option edits go
 * through OptionChanged or DupModeChanged into the timFilter debounce, which sets CancelGet100 to
 * stop a running build and retries until the page is idle. FBusy, CancelGet100 and Got100Files are
 * shared by every entry point and decide whether anything runs. A content check runs in the
 * background, is polled by timContentCheck, and ends with a fresh build.
 */
#include "ui/file_view_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/config_keys.h"
#include "app/ini_file.h"
#include "base/fold_table.h"
#include "export/file_row_text.h"
#include "query/filter_parse.h"
#include "query/match_highlight.h"
#include "ui/file_association_details.h"
#include "ui/file_list_model.h"
#include "ui/file_view_delegate.h"
#include "ui/filter_edit.h"
#include "ui/ui_text.h"

namespace {

// Stream positions walked between two looks at the clock.
constexpr int64_t kStepPositions = 20000;
// How long one step may keep the window's thread.
constexpr int kStepMilliseconds = 25;

// Row limits offered in cbMaxFiles, stored as each item's data. 0 means no limit and gets its own
// caption in ApplyTranslatedCaptions. BuildWidgets selects index 2, which is 1000 rows. StartQuery
// uses the item's data as the limit, and SaveSettings stores it.
constexpr int kMaxFilesItems[] = {0, 100, 1000, 10000, 100000};

// Columns: width at 96 dots per inch and place on screen.
constexpr int kWidths[kFileColumnCount] = {220, 110, 100, 140, 68, 100, 480, 80, 100};
// kPositions[i] is the visual position of logical column i. For example, logical column 6 is shown
// second and column 4 is shown last. BuildWidgets applies it by moving header sections.
constexpr int kPositions[kFileColumnCount] = {0, 2, 3, 5, 8, 4, 1, 6, 7};

// The record order and walking direction of a sort column.
TRecordCompare OrderOf(int column) {
  // fcPath orders by CompareByNameIndex rather than by text. Any column not listed here, the
  // default sort column included, orders by allocation.
  switch (column) {
    case fcName: return CompareByName;
    case fcSize: return CompareBySize;
    case fcModified: return CompareByModified;
    case fcAttributes: return CompareByAttributes;
    case fcPath: return CompareByNameIndex;
    case fcDupCount: return CompareByDupCount;
    case fcDupSize: return CompareByDupWaste;
    default: return CompareByAllocated;
  }
}
// Names and paths are ascending orders; every other order lists the largest first.
bool ReversedFor(int column, bool ascending) {
  // Worked cases: name with ascending true gives Reversed false, so A to Z. Size with ascending
  // false gives Reversed false, so largest first. Size with ascending true gives Reversed true, so
  // smallest first.
  return (column == fcName || column == fcPath) ? !ascending : ascending;
}

QLabel* StatusLabel(const char* name, QWidget* parent) {
  // Plain text makes file names containing markup characters show literally.
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

TFileViewPage::TFileViewPage(TScanResults& results, const TValueFormat& format, TFileAssociationDetails& fass,
                             QWidget* parent)
    : QWidget(parent), FResults(results), FFormat(format), FFass(fass) {
  setObjectName(QStringLiteral("tsFiles"));
  BuildWidgets();
  // Repeating on purpose. While a build is busy each tick cancels it and waits. timFilterTimer
  // stops the timer itself once it can load.
  timFilter.setSingleShot(false);
  timFilter.setInterval(500);
  connect(&timFilter, &QTimer::timeout, this, [this] { timFilterTimer(); });
  timContentCheck.setInterval(100);
  connect(&timContentCheck, &QTimer::timeout, this, [this] { PollContentCheck(); });
  timStep.setSingleShot(true);
  // Zero interval and single shot: StepBuild re-arms it after each slice, so window events are
  // handled between slices.
  timStep.setInterval(0);
  connect(&timStep, &QTimer::timeout, this, [this] { StepBuild(); });
  // Association details arrive later, so the viewport repaints then to show their icons.
  connect(&FFass, &TFileAssociationDetails::Fetched, vstFiles->viewport(), qOverload<>(&QWidget::update));
  // Hides or shows the duplicate columns for the default duplicate mode before any settings are
  // restored.
  UpdateDuplicateColumns();
}

TFileViewPage::~TFileViewPage() {
  // Both queries are released before the filters are freed, because the query options hold a
  // pointer to filters.
  FQuery.reset();
  FDupSearch.reset();
  FreeFilters(filters);
}

void TFileViewPage::BuildWidgets() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);

  auto* options = new QHBoxLayout();
  rbMatchFilename = new QRadioButton(this);
  rbMatchFilename->setObjectName(QStringLiteral("rbMatchFilename"));
  rbMatchPath = new QRadioButton(this);
  rbMatchPath->setObjectName(QStringLiteral("rbMatchPath"));
  rbMatchPath->setChecked(true);
  lblMaxFiles = new QLabel(this);
  cbMaxFiles = new QComboBox(this);
  cbMaxFiles->setObjectName(QStringLiteral("cbMaxFiles"));
  // Only the limit is stored here. The item texts are filled by ApplyTranslatedCaptions.
  for (int n : kMaxFilesItems) cbMaxFiles->addItem(QString(), n);
  cbMaxFiles->setCurrentIndex(2);
  lblMaxFiles->setBuddy(cbMaxFiles);
  cbShowFolders = new QCheckBox(this);
  cbShowFolders->setObjectName(QStringLiteral("cbShowFolders"));
  lblDups = new QLabel(this);
  cbDups = new QComboBox(this);
  cbDups->setObjectName(QStringLiteral("cbDups"));
  // Three items whose indices DupMode maps to none, name and size, or name, size and date.
  for (int i = 0; i < 3; ++i) cbDups->addItem(QString());
  cbDups->setCurrentIndex(DUP_NAME_SIZE_DATE);
  lblDups->setBuddy(cbDups);
  cbDupsOnly = new QCheckBox(this);
  cbDupsOnly->setObjectName(QStringLiteral("cbDupsOnly"));
  options->addWidget(rbMatchFilename);
  options->addWidget(rbMatchPath);
  options->addSpacing(12);
  options->addWidget(lblMaxFiles);
  options->addWidget(cbMaxFiles);
  options->addSpacing(12);
  options->addWidget(cbShowFolders);
  options->addSpacing(12);
  options->addWidget(lblDups);
  options->addWidget(cbDups);
  options->addWidget(cbDupsOnly);
  options->addStretch(1);
  column->addLayout(options);

  auto* search = new QHBoxLayout();
  edFileSearch = new TFilterEdit(this);
  edFileSearch->setObjectName(QStringLiteral("edFileSearch"));
  edFileSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btnFileSearchClear = new QPushButton(this);
  btnFileSearchClear->setObjectName(QStringLiteral("btnFileSearchClear"));
  search->addWidget(edFileSearch, 1);
  search->addWidget(btnFileSearchClear);
  btnVerifyDups = new QPushButton(this);
  btnVerifyDups->setObjectName(QStringLiteral("btnVerifyDups"));
  search->addWidget(btnVerifyDups);
  actVerifyDuplicates = new QAction(this);
  actVerifyDuplicates->setObjectName(QStringLiteral("actVerifyDuplicates"));
  actVerifyDuplicates->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  // Ctrl+Shift+V fires only while focus is inside this page.
  actVerifyDuplicates->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(actVerifyDuplicates);
  connect(actVerifyDuplicates, &QAction::triggered, this, [this] { VerifyDuplicates(); });
  // The button only triggers the action, so the enabled states set in UpdateDuplicateColumns keep
  // both in step.
  connect(btnVerifyDups, &QPushButton::clicked, actVerifyDuplicates, &QAction::trigger);
  column->addLayout(search);

  vstFiles = new QTreeView(this);
  vstFiles->setObjectName(QStringLiteral("vstFiles"));
  FModel = new TFileListModel(FResults, FFormat, vstFiles);
  // The model reads this set when it paints. VerifyDuplicates clears it and PollContentCheck
  // refills it.
  FModel->Unreadable = &FUnreadable;
  FDelegate = new TFileViewDelegate(FFass, vstFiles);
  FDelegate->SortColumn = FSortColumn;
  // The lambda reads filters and FHighlightTerms at paint time, so after ParseSearch the next
  // repaint already uses the new search.
  FDelegate->Matches = [this](std::u16string_view text) { return HighlightMatches(text, filters, FHighlightTerms); };
  vstFiles->setModel(FModel);
  vstFiles->setItemDelegate(FDelegate);
  vstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  vstFiles->setUniformRowHeights(true);
  vstFiles->setAllColumnsShowFocus(true);
  vstFiles->setMouseTracking(true);
  // The view never sorts rows itself. A header click goes to HeaderClicked, which rebuilds the
  // query in the new order.
  vstFiles->setSortingEnabled(false);
  QHeaderView* header = vstFiles->header();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  for (int i = 0; i < kFileColumnCount; ++i) header->resizeSection(i, kWidths[i]);
  // Positions are filled from left to right. Each one takes the logical column meant for it from
  // its current visual index. A later move only shifts columns not yet placed, so the earlier
  // placements stay.
  for (int position = 0; position < kFileColumnCount; ++position)
    for (int i = 0; i < kFileColumnCount; ++i)
      if (kPositions[i] == position) header->moveSection(header->visualIndex(i), position);
  // Default: column 5, descending.
  header->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // eventFilter handles the list's key presses.
  vstFiles->installEventFilter(this);
  column->addWidget(vstFiles, 1);

  auto* status = new QFrame(this);
  status->setObjectName(QStringLiteral("sbFiles"));
  status->setFrameShape(QFrame::StyledPanel);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(4, 2, 4, 2);
  sbFilesSelection = StatusLabel("sbFilesSelection", status);
  // A fixed width stops the path and totals labels shifting as the selection text changes.
  sbFilesSelection->setFixedWidth(450);
  sbFilesPath = StatusLabel("sbFilesPath", status);
  sbFilesPath->setMinimumWidth(0);
  sbFilesTotals = StatusLabel("sbFilesTotals", status);
  statusRow->addWidget(sbFilesSelection);
  statusRow->addWidget(sbFilesPath, 1);
  statusRow->addWidget(sbFilesTotals);
  column->addWidget(status);

  for (QRadioButton* b : {rbMatchFilename, rbMatchPath})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      // Switching radio buttons toggles both. Acting only on the one turned on calls OptionChanged
      // once.
      if (on) OptionChanged(true);
    });
  connect(cbMaxFiles, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OptionChanged(true); });
  connect(cbShowFolders, &QCheckBox::toggled, this, [this] { OptionChanged(true); });
  connect(cbDupsOnly, &QCheckBox::toggled, this, [this] { OptionChanged(true); });
  connect(cbDups, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { DupModeChanged(); });
  // Typing does not save settings (false). The search history is saved through OnHistoryChanged
  // instead.
  connect(edFileSearch, &QComboBox::editTextChanged, this, [this] { OptionChanged(false); });
  edFileSearch->OnHistoryChanged = [this] {
    if (OnSettingsChanged) OnSettingsChanged();
  };
  connect(btnFileSearchClear, &QPushButton::clicked, this, [this] {
    // Emptying the text fires editTextChanged, so the list is rebuilt without a filter.
    edFileSearch->setEditText(QString());
    edFileSearch->setFocus();
  });
  connect(header, &QHeaderView::sectionClicked, this, [this](int c) { HeaderClicked(c); });
  connect(vstFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateFilesSelectionStatus(); });
  // entered needs the mouse tracking set above. Hovering over a row with no store or record clears
  // the path.
  connect(vstFiles, &QTreeView::entered, this, [this](const QModelIndex& index) {
    const TNTFS_FILES* store = FModel->StoreOf(index);
    const TMFT_RECORD* r = FModel->RecordOf(index);
    sbFilesPath->setText(store && r ? QStr(store->GetFullPath(r)) : QString());
  });
}

void TFileViewPage::ApplyTranslatedCaptions() {
  rbMatchFilename->setText(Tr(u"仅匹配文件名"));
  rbMatchFilename->setToolTip(Tr(u"(快速)"));
  rbMatchPath->setText(Tr(u"匹配整个路径"));
  rbMatchPath->setToolTip(Tr(u"(警告: 可能很慢!)"));
  lblMaxFiles->setText(Tr(u"最大显示文件数:"));
  cbMaxFiles->setToolTip(Tr(u"(选择 所有 可能会非常慢!)"));
  for (int i = 0; i < cbMaxFiles->count(); ++i) {
    const int n = cbMaxFiles->itemData(i).toInt();
    // Item data 0 gets the "all" caption. Other items show their count formatted with
    // FFormat.FS().
    cbMaxFiles->setItemText(i, n == 0 ? Tr(u"所有") : QStr(FormatCount(static_cast<int64_t>(n), FFormat.FS())));
  }
  cbShowFolders->setText(Tr(u"文件夹"));
  lblDups->setText(Tr(u"重复文件:"));
  cbDups->setItemText(0, Tr(u"不查找重复项"));
  cbDups->setItemText(1, Tr(u"按名称、大小查找"));
  cbDups->setItemText(2, Tr(u"按名称、大小、日期查找"));
  cbDupsOnly->setText(Tr(u"仅重复项"));
  actVerifyDuplicates->setText(Tr(u"按内容验证重复项"));
  btnVerifyDups->setText(actVerifyDuplicates->text());
  btnVerifyDups->setToolTip(actVerifyDuplicates->text() + QStringLiteral(" (") +
                            actVerifyDuplicates->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
  btnFileSearchClear->setText(Tr(u"清除"));
  edFileSearch->RetranslateClearEntry();
  static const char16_t* const kTitles[kFileColumnCount] = {u"文件名", u"驱动器百分比", u"大小  ", u"修改时间", u"属性",
                                                            u"分配       ", u"路径", u"重复数", u"重复大小"};
  QStringList titles;
  // The title keys carry padding spaces, which are trimmed from the shown titles.
  for (const char16_t* t : kTitles) titles << Tr(t).trimmed();
  FModel->SetColumnTitles(titles);
  // The status texts are built from translated words, so they are rebuilt in the new language.
  UpdateFilesStatus();
  UpdateFilesSelectionStatus();
}

void TFileViewPage::TextsChanged() {
  // The model recomputes its cell texts for the new unit or decimals, and the viewport repaints
  // them.
  FModel->TextsChanged();
  vstFiles->viewport()->update();
  UpdateFilesStatus();
  UpdateFilesSelectionStatus();
}

void TFileViewPage::SetAppearance(bool dark, bool alternateRows, int rowHeight, const QFont& font) {
  FDelegate->Dark = dark;
  FDelegate->AlternateRows = alternateRows;
  FDelegate->RowHeight = rowHeight;
  vstFiles->setFont(font);
  vstFiles->header()->setFont(font);
  edFileSearch->SetDark(dark);
  // Lays the rows out again so the new row height and font take effect at once.
  vstFiles->doItemsLayout();
}

void TFileViewPage::RestoreSettings(const TIniFile& ini, const TConfigContext& context) {
  // FRestoring makes OptionChanged and DupModeChanged return early, so setting each control
  // neither saves settings nor starts a build.
  FRestoring = true;
  (ConfigBool(ini, context, kMainSection, "rbMatchPath_Checked") ? rbMatchPath : rbMatchFilename)->setChecked(true);
  const int maxFiles = MaxFilesSetting(ini);
  for (int i = 0; i < cbMaxFiles->count(); ++i)
    if (cbMaxFiles->itemData(i).toInt() == maxFiles) cbMaxFiles->setCurrentIndex(i);
  cbShowFolders->setChecked(ConfigBool(ini, context, kMainSection, "cbShowFolders_Checked"));
  cbDups->setCurrentIndex(DupMethodSetting(ini));
  edFileSearch->SetHistory(ReadFilterHistory(ini, ""));
  // Called directly because DupModeChanged returned early during the restore.
  UpdateDuplicateColumns();
  FRestoring = false;
}

void TFileViewPage::SaveSettings(TIniFile& ini) const {
  ini.WriteBool(kMainSection, "rbMatchPath_Checked", rbMatchPath->isChecked());
  // Stores the limit itself, not the combo index.
  ini.WriteInteger(kMainSection, "maxfiles", cbMaxFiles->currentData().toInt());
  ini.WriteBool(kMainSection, "cbShowFolders_Checked", cbShowFolders->isChecked());
  ini.WriteInteger(kMainSection, "dupmethod", cbDups->currentIndex());
  WriteFilterHistory(ini, "", edFileSearch->History());
}

TDupMode TFileViewPage::DupMode() const {
  const int i = cbDups->currentIndex();
  // Any other index, such as -1 for an empty combo, counts as no duplicate search.
  return i == 1 ? DUP_NAME_SIZE : i == 2 ? DUP_NAME_SIZE_DATE : DUP_NONE;
}

// --- when the list is built ---------------------------------------------------------

void TFileViewPage::OptionChanged(bool saveSettings) {
  // Settings being restored must not trigger saves or builds.
  if (FRestoring) return;
  if (OnSettingsChanged && saveSettings) OnSettingsChanged();
  // A disabled page, or a list never built, only records the option. The next PageShown or
  // ResultsLoaded builds with it.
  if (!isEnabled() || !Got100Files) return;
  // Restarting the timer on each change debounces the input. Three quick keystrokes give one
  // rebuild, 500 ms after the last. The interval is reset here because HeaderClicked may have left
  // it at 1.
  timFilter.setInterval(500);
  timFilter.start();
}

void TFileViewPage::DupModeChanged() {
  if (FRestoring) return;
  // The rows' children come from groups a new search may dissolve.
  if (!FBusy) FModel->Clear();
  // Columns and the Verify action follow the new mode even when no rebuild follows.
  UpdateDuplicateColumns();
  if (OnSettingsChanged) OnSettingsChanged();
  if (!isEnabled() || !Got100Files) return;
  timFilter.setInterval(500);
  timFilter.start();
}

void TFileViewPage::timFilterTimer() {
  // With no built list there is nothing to refresh, so the repeating timer is stopped.
  if (!Got100Files) {
    timFilter.stop();
    return;
  }
  // The timer keeps repeating while busy, so the new build waits for the old one to notice the
  // flag.
  if (FBusy) {
    // The running build stops at its next step; this timer tries again then.
    CancelGet100 = true;
    timFilter.setInterval(500);
    return;
  }
  // Stopped before loading so the timer does not fire again during the new build.
  timFilter.stop();
  timFilter.setInterval(500);
  LoadFileList();
}

void TFileViewPage::UpdateDuplicateColumns() {
  const bool on = DupMode() != DUP_NONE;
  vstFiles->setColumnHidden(fcDupCount, !on);
  vstFiles->setColumnHidden(fcDupSize, !on);
  // Branch decorations appear only when rows can have duplicate copies as children.
  vstFiles->setRootIsDecorated(on);
  cbDupsOnly->setEnabled(on);
  btnVerifyDups->setEnabled(on);
  actVerifyDuplicates->setEnabled(on);
}

void TFileViewPage::ClearResults() {
  // All three timers are stopped first, so no slice or poll touches results that are being
  // replaced.
  timStep.stop();
  timFilter.stop();
  timContentCheck.stop();
  FQuery.reset();
  FDupSearch.reset();
  FContentCheck.reset();  // cancels and waits for its reader
  FUnreadable.clear();
  // Closes the progress line and restores the cursor that SetBusy pushed.
  if (FBusy) {
    if (OnProgress) OnProgress(QString(), 100);
    SetBusy(false);
  }
  FModel->Clear();
  // With Got100Files false, PageShown rebuilds and option changes stop scheduling rebuilds.
  Got100Files = false;
  TotFilesNum = 0;
  TotFilesSize = TotFilesAlloc = 0;
  sbFilesTotals->clear();
  sbFilesSelection->clear();
  sbFilesPath->clear();
}

void TFileViewPage::ResultsLoaded() {
  // A hidden page builds later in PageShown, because Got100Files is false.
  if (isVisible()) LoadFileList();
}

void TFileViewPage::PageShown() {
  if (!Got100Files) LoadFileList();
  edFileSearch->setFocus();
}

void TFileViewPage::ParseSearch() {
  QString text = edFileSearch->currentText();
  // The duplicates-only filter term is added only while the checkbox is enabled, which means a
  // duplicate mode is chosen.
  if (cbDupsOnly->isChecked() && cbDupsOnly->isEnabled()) text += QStringLiteral(" =dup");
  std::u16string folded = U16(text);
  FoldString(folded);
  FWholePath = rbMatchPath->isChecked();
  ParseFilter(folded, filters, FWholePath);
  FHighlightTerms = HighlightTerms(filters);
  // Without whole-path matching the delegate marks only the name part of the path.
  FDelegate->NamesOnly = !FWholePath;
}

void TFileViewPage::LoadFileList() {
  // Returns early while a build runs or when the results have no top-level entries.
  if (FBusy || FResults.Tree.TopLevelCount() == 0) return;
  CancelGet100 = false;
  SetBusy(true);
  FModel->Clear();
  // Duplicates are located first when this mode has not run on these results yet. StepBuild starts
  // the query once that search ends.
  if (DuplicatesNeedLocating(FResults.m, DupMode())) {
    FDupSearch = std::make_unique<TDuplicateSearch>(FResults.m, FResults.ListOrder, DupMode());
    FShownPercent = 0;
    if (OnProgress) OnProgress(lblDups->text() + QLatin1Char(' ') + cbDups->currentText() + QStringLiteral("..."), 0);
  } else {
    StartQuery();
  }
  timStep.start();
}

void TFileViewPage::StartQuery() {
  ParseSearch();
  sbFilesTotals->setText(Tr(u"正在加载文件列表..."));
  TLargestFilesOptions options;
  // The query keeps this pointer, so filters must stay unchanged while FQuery exists. It is parsed
  // again only in StartQuery.
  options.Filters = &filters;
  options.WholePath = FWholePath;
  options.ShowFolders = cbShowFolders->isChecked();
  // 0 means every matching file.
  options.Limit = cbMaxFiles->currentData().toInt();
  options.Order = OrderOf(FSortColumn);
  options.Reversed = ReversedFor(FSortColumn, FSortAscending);
  FQuery = std::make_unique<TLargestFilesQuery>(FResults.m, FResults.ListOrder, options);
}

void TFileViewPage::StepBuild() {
  QElapsedTimer clock;
  clock.start();
  // One clock serves both phases. When the duplicate search finishes mid-slice, the query starts
  // at once in the same slice.
  if (FDupSearch) {
    bool done = false;
    // Each pass walks 20000 positions before checking. Step runs at least once per slice even if
    // the budget is spent.
    while (!(done = FDupSearch->Step(kStepPositions)) && !CancelGet100 && clock.elapsed() < kStepMilliseconds) {
    }
    const int percent = FDupSearch->Percent();
    // The progress text is sent only after a rise of at least five points, for example at 5, 10,
    // 15 starting from 0.
    if (percent > FShownPercent + 4 && OnProgress) {
      FShownPercent = percent;
      OnProgress(lblDups->text() + QLatin1Char(' ') + cbDups->currentText() + QStringLiteral("..."), percent);
    }
    // Unfinished and not cancelled: yield to the event loop and continue on the next tick.
    if (!done && !CancelGet100) {
      timStep.start();
      return;
    }
    // A cancelled search keeps the groups it made and counts as run for its mode.
    FDupSearch.reset();
    if (OnProgress) OnProgress(QString(), 100);
    StartQuery();
  }
  if (FQuery) {
    bool done = false;
    while (!(done = FQuery->Step(kStepPositions)) && !CancelGet100 && clock.elapsed() < kStepMilliseconds) {
    }
    // A cancelled query is not discarded. It still reaches FinishBuild.
    if (!done && !CancelGet100) {
      timStep.start();
      return;
    }
  }
  // Also reached when a cancel stops the query. Its partial rows are shown and busy is cleared, so
  // timFilterTimer's next tick can start the new build.
  FinishBuild();
}

void TFileViewPage::FinishBuild() {
  if (FQuery) {
    TotFilesNum = static_cast<int>(FQuery->TotFilesNum);
    TotFilesSize = FQuery->TotFilesSize;
    TotFilesAlloc = FQuery->TotFilesAlloc;
    // The rows move into the model, so FQuery holds none when it is reset on the next line.
    FModel->SetRows(std::move(FQuery->Rows), DupMode() != DUP_NONE, FSortColumn == fcSize);
    FQuery.reset();
  }
  // Set even after a cancel, so option changes go on scheduling rebuilds.
  Got100Files = true;
  SetBusy(false);
  UpdateFilesStatus();
  UpdateFilesSelectionStatus();
}

void TFileViewPage::SetBusy(bool busy) {
  // The guard keeps the override cursor's set and restore calls paired.
  if (busy == FBusy) return;
  FBusy = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
  if (OnBusyChanged) OnBusyChanged(busy);
}

void TFileViewPage::VerifyDuplicates() {
  // Needs a built list and a duplicate mode, since the check works on the groups found.
  if (FBusy || !Got100Files || DupMode() == DUP_NONE) return;
  CancelGet100 = false;
  SetBusy(true);
  // The rows' children come from the groups the check splits.
  FModel->Clear();
  FUnreadable.clear();
  FContentCheck = std::make_unique<TContentCheck>();
  // The check reads files in the background. The main thread only polls it every 100 ms.
  FContentCheck->Start(FResults.m);
  if (OnProgress) OnProgress(Tr(u"正在验证重复项..."), 0);
  timContentCheck.start();
}

void TFileViewPage::PollContentCheck() {
  if (!FContentCheck) {
    timContentCheck.stop();
    return;
  }
  // Cancel is passed on each poll, but the check is still waited for until Done.
  if (CancelGet100) FContentCheck->Cancel();
  if (OnProgress) OnProgress(Tr(u"正在验证重复项..."), FContentCheck->Percent());
  if (!FContentCheck->Done()) return;
  timContentCheck.stop();
  // Waits for the reader to end before Apply writes the split groups and returns the members it
  // could not read.
  FContentCheck->Wait();
  FUnreadable = FContentCheck->Apply();
  FContentCheck.reset();
  if (OnProgress) OnProgress(QString(), 100);
  // Busy must be cleared first, because LoadFileList returns at once while busy.
  SetBusy(false);
  LoadFileList();
}

void TFileViewPage::HeaderClicked(int column) {
  // Ignores clicks outside the known columns.
  if (column < 0 || column >= kFileColumnCount) return;
  if (column == FSortColumn) {
    FSortAscending = !FSortAscending;
  } else {
    FSortColumn = column;
    // A newly chosen name, attributes or path column starts ascending. Any other column starts
    // descending.
    FSortAscending = column == fcName || column == fcAttributes || column == fcPath;
  }
  vstFiles->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  FDelegate->SortColumn = FSortColumn;
  // With nothing built or building, only the indicator and the delegate change.
  if (!Got100Files && !FBusy) return;
  // The list is built again in the new order, at once.
  timFilter.setInterval(1);
  timFilter.start();
}

// --- status ----------------------------------------------------------------------

void TFileViewPage::UpdateFilesStatus() {
  // While busy the totals show the loading text from StartQuery, which must stay.
  if (FBusy) return;
  // Zero files leave the totals empty rather than showing a zero count.
  if (TotFilesNum == 0) {
    sbFilesTotals->clear();
    return;
  }
  sbFilesTotals->setText(QLatin1Char('(') + QStr(FormatCount(static_cast<int64_t>(TotFilesNum), FFormat.FS())) +
                         QLatin1Char(' ') + Tr(u"文件   ").trimmed() + QStringLiteral("  ") +
                         Tr(u"       总大小").trimmed() + QStringLiteral(": ") + QStr(FFormat.FormatSize(TotFilesSize)) +
                         QStringLiteral("  ") + Tr(u"分配       ").trimmed() + QStringLiteral(": ") +
                         QStr(FFormat.FormatSize(TotFilesAlloc)) + QLatin1Char(')'));
}

void TFileViewPage::UpdateFilesSelectionStatus() {
  const QModelIndexList rows = vstFiles->selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    sbFilesSelection->clear();
    return;
  }
  uint64_t size = 0, alloc = 0;
  for (const QModelIndex& i : rows)
    if (const TMFT_RECORD* r = FModel->RecordOf(i)) {
      size += r->SubFoldersTotSize();
      alloc += r->SubFoldersTotSizeAlloc();
    }
  sbFilesSelection->setText(Tr(u"          已选文件").trimmed() + QStringLiteral(": ") +
                            QStr(FormatCount(static_cast<int64_t>(rows.size()), FFormat.FS())) + QStringLiteral("  ") +
                            Tr(u"       总大小").trimmed() + QStringLiteral(": ") + QStr(FFormat.FormatSize(size)) +
                            QStringLiteral("  ") + Tr(u"分配       ").trimmed() + QStringLiteral(": ") +
                            QStr(FFormat.FormatSize(alloc)));
}

// --- selection and clipboard ---------------------------------------------------------

std::vector<TSelectedRecord> TFileViewPage::SelectedRecords() const {
  std::vector<TSelectedRecord> out;
  QModelIndexList rows = vstFiles->selectionModel()->selectedRows();
  // In the order the view shows them.
  std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
    return vstFiles->visualRect(a).top() < vstFiles->visualRect(b).top();
  });
  for (const QModelIndex& i : rows) {
    const TNTFS_FILES* store = FModel->StoreOf(i);
    const TMFT_RECORD* r = FModel->RecordOf(i);
    // TSelectedRecord holds a non-const record pointer, hence the cast.
    if (store && r) out.push_back({store, const_cast<PMFT_RECORD>(r)});
  }
  return out;
}

std::vector<TSelectedRecord> TFileViewPage::ListedRecords() const {
  std::vector<TSelectedRecord> out;
  // Only top-level rows, in model order. Copies below a duplicate are left out.
  for (int row = 0; row < FModel->rowCount(); ++row) {
    const QModelIndex i = FModel->index(row, 0);
    const TNTFS_FILES* store = FModel->StoreOf(i);
    const TMFT_RECORD* r = FModel->RecordOf(i);
    if (store && r) out.push_back({store, const_cast<PMFT_RECORD>(r)});
  }
  return out;
}

std::vector<std::u16string> TFileViewPage::SelectedPaths() const {
  std::vector<std::u16string> paths;
  for (const TSelectedRecord& s : SelectedRecords()) paths.push_back(s.Store->GetFullPath(s.Record));
  return paths;
}

std::u16string TFileViewPage::ClipboardText() const {
  std::u16string text;
  auto line = [&](const QModelIndex& i, int level) {
    const TNTFS_FILES* store = FModel->StoreOf(i);
    const TMFT_RECORD* r = FModel->RecordOf(i);
    if (store && r) AppendClipboardLine(text, r->SubFoldersTotSize(), level, store->GetFullPath(r), FFormat);
  };
  const std::vector<TSelectedRecord> selected = SelectedRecords();
  if (!selected.empty()) {
    // A selection is written flat at level 1, even for selected child copies.
    for (const TSelectedRecord& s : selected)
      AppendClipboardLine(text, s.Record->SubFoldersTotSize(), 1, s.Store->GetFullPath(s.Record), FFormat);
    return text;
  }
  // Every visible row: the top-level rows and the children of those expanded.
  for (int row = 0; row < FModel->rowCount(); ++row) {
    const QModelIndex top = FModel->index(row, 0);
    line(top, 1);
    // Children of collapsed rows are skipped, because only what is visible is copied.
    if (!vstFiles->isExpanded(top)) continue;
    for (int c = 0; c < FModel->rowCount(top); ++c) line(FModel->index(c, 0, top), 2);
  }
  return text;
}

// --- keys -------------------------------------------------------------------------

bool TFileViewPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == vstFiles && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A flat list: Ctrl with the keypad's plus or minus opens or closes nothing.
    if ((key->modifiers() & Qt::ControlModifier) && (key->modifiers() & Qt::KeypadModifier) &&
        (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus))
      return true;
    // Typing in the list types into the search box.
    const QString typed = key->text();
    // Takes one printable character above space, typed without Ctrl or Alt. It is appended to the
    // search text, and the cursor goes to the end so typing can go on.
    if (edFileSearch->isEnabled() && typed.size() == 1 && typed[0].unicode() > u' ' &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      edFileSearch->setFocus();
      edFileSearch->lineEdit()->setText(edFileSearch->currentText() + typed);
      edFileSearch->lineEdit()->end(false);
      return true;
    }
  }
  // Every other event gets the default handling.
  return QWidget::eventFilter(watched, event);
}
