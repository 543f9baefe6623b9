// The main window's creation and life cycle, its window-wide keys and font size, its
// appearance, and the settings it keeps in the configuration file.
#include "ui/file_view_page.h"
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

#include "platform/portable_devices.h"
#include "app/config_keys.h"
#include "app/config_text.h"
#include "app/debugutils.h"
#include "base/ascii_case.h"
#include "platform/user_account.h"
#include "platform/user_folders.h"
#include "ui/app_theme.h"
#include "ui/catalogue_translator.h"
#include "ui/filter_edit.h"
#include "ui/result_tree_model.h"
#include "ui/select_multiple_dialog.h"
#include "ui/tree_view_delegate.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

namespace {

// Limits for TreeFontHeight, applied when it is read and on every change.
constexpr int kMinFontHeight = 11;
constexpr int kMaxFontHeight = 50;
constexpr int kDesignWidth = 1264;   // client area at 96 dots per inch
constexpr int kDesignHeight = 742;

// Options stored as "<action>_Checked".
const char* const kCheckedActions[] = {
    "actDisplayBytes", "actDisplayDynamic", "actDisplayGB",          "actDisplayKB",     "actDisplayMB",
    "actDisplayTB",    "actShowAllocatedSize", "actAutoScan",         "actShowFreeSpace", "actShowTreemapFilenames",
    "actWindowsContextMenu",
    "actRunAsAdmin",   "actCheckForUpdates",
};

}  // namespace

// Order matters: options are read before the actions and widgets exist, and RestoreSettings needs
// the actions, filter boxes and views already built. The start routine runs later, from
// timStartActivate, which showEvent starts.
TfrmQuorvelMain::TfrmQuorvelMain(const TStartup& startup, const TCommandLine& commandLine, QWidget* parent)
    : QMainWindow(parent), FStartup(startup), FCommandLine(commandLine) {
  LogLine("FormCreate");
  setObjectName(QStringLiteral("frmQuorvelMain"));
  FConfigContext.Portable = startup.Portable;
  FConfigContext.LanguageCode = startup.LanguageCode;
  FConfigContext.DocumentsFolder = UserDocumentsFolder();
  FConfig = std::make_unique<TIniFile>(startup.ConfigFilePath);
  // A headless run never writes settings.
  if (startup.Headless) FConfig->SetReadOnly(true);
  ReadOptions();

  InstallCatalogueTranslator();
  CreateActions();
  BuildLayout();
  BuildMenus();
  ConnectActions();
  ConnectTreeView();
  ConnectFileActions();
  ConnectMenuAndDragDrop();
  ConnectFileView();
  ConnectTreemap();
  EnableFilterControls(false, false);
  ApplyTheme();
  ApplyTranslatedCaptions();

  // The tree starts sorted by Allocated, descending; a saved Size or Allocated sort, or
  // the command line's, replaces that.
  TTreeSort sort{tcAllocated, true};
  if (startup.Settings.SortByGiven) {
    sort = TreeSortForSortBy(startup.Settings.SortBy);
  } else if (const auto saved = FConfig->Find(kMainSection, "vst_header_SortColumn")) {
    if (*saved == "2") sort = {tcSize, true};
  }
  FResults.Tree.SetSort(sort);
  UpdateSortIndicator();

  FPortableDevices = MtpDeviceBackend();
  BuildSourceList();
  // On OK, the dialog's checked sources become the sources of a new scan.
  FSelectMultiple = new TfrmSelectMultiple(this, *FConfig);
  connect(FSelectMultiple, &QDialog::accepted, this, [this] {
    // The custom folders just saved show in the source list, Select Multiple stays chosen.
    RefreshDrives();
    FMultipleSources = FSelectMultiple->CheckedSources();
    StartMultipleScan();
  });
  connect(cbDrive, qOverload<int>(&QComboBox::activated), this, [this](int i) { cbDriveSelect(i); });
  // RestoreSettings sets FSettingsRestored, which SaveSettingsNow and language changes wait for.
  RestoreSettings();
  CheckForUpdates(false, false);
  ApplyViewFont();
  UpdateStatusPanelWidths();
  UpdateWarningPanel();

  timScan.setObjectName(QStringLiteral("timScan"));
  connect(&timScan, &QTimer::timeout, this, [this] { timScanTimer(); });
  // Single-shot at 250 ms; each start restarts the wait.
  timRefreshTree.setSingleShot(true);
  timRefreshTree.setInterval(250);
  connect(&timRefreshTree, &QTimer::timeout, this, [this] { timRefreshTreeTimer(); });
  connect(&timTask, &QTimer::timeout, this, [this] { timTaskTimer(); });
  timStartActivate.setSingleShot(true);
  timStartActivate.setInterval(50);
  connect(&timStartActivate, &QTimer::timeout, this, [this] {
    // The flag makes the start routine run once, even if the timer fires again after a later show.
    if (FStartRoutineRun) return;
    FStartRoutineRun = true;
    raise();
    activateWindow();
    ProcessCommandLine();
  });
  // Drives and devices that come and go: the mount table and the USB device nodes say
  // so, the list follows two seconds later.
  timNewDrive.setSingleShot(true);
  // Each notification restarts the two-second wait, so a burst of changes gives one refresh.
  timNewDrive.setInterval(2000);
  connect(&timNewDrive, &QTimer::timeout, this, [this] { timNewDriveTimer(); });
  if (FMountWatch.Fd() >= 0) {
    // The mount-table descriptor is watched for exceptional conditions, not for readability.
    auto* notifier = new QSocketNotifier(FMountWatch.Fd(), QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { timNewDrive.start(); });
  }
  if (FUsbWatch.Fd() >= 0) {
    auto* notifier = new QSocketNotifier(FUsbWatch.Fd(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      // Only reads that FUsbWatch reports as a change start the timer.
      if (FUsbWatch.Changed()) timNewDrive.start();
    });
  }
  // The window filters events from the whole application for its keys, Ctrl+wheel and the tree's
  // leave event; the destructor removes the filter first.
  qApp->installEventFilter(this);
}

// Event filtering stops and the viewport pointer is cleared first, so no late event reaches a view
// being destroyed. Timers, monitors, the scan and the task are then stopped, and the task is
// waited for, before the widgets and the model are deleted.
TfrmQuorvelMain::~TfrmQuorvelMain() {
  qApp->removeEventFilter(this);
  FTreeViewport = nullptr;
  timScan.stop();
  StopMonitors();
  FScan.Cancel();
  timTask.stop();
  FTask.Cancel();
  FTask.Wait();
  // The views and the treemap read the results: they go before the results do.
  delete centralWidget();
  delete FTreeModel;
  FTreeModel = nullptr;
}

// --- life cycle --------------------------------------------------------------------------

void TfrmQuorvelMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Another screen, or another density on this one: fonts, rows and the treemap follow.
  if (QWindow* handle = windowHandle(); handle && !FScreenWatched) {
    FScreenWatched = true;
    auto watch = [this](QScreen* screen) {
      if (screen) connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { DpiChanged(); });
    };
    watch(handle->screen());
    // Moving to another screen hooks that screen's density signal and refreshes at once.
    connect(handle, &QWindow::screenChanged, this, [this, watch](QScreen* screen) {
      watch(screen);
      DpiChanged();
    });
  }
  ApplyReadOnlyOverrides();
  // After the start routine has run, or while it is pending, a show only reapplies the read-only
  // overrides.
  if (FStartRoutineRun || timStartActivate.isActive()) return;
  UpdateSelectionInfo();
  UpdateWarningPanel();
  UpdateFilterButton();
  // The desktop's entries always name the program that runs now.
  UpdateDesktopIntegration(false);
  // The start-up target is scanned once the window is up.
  timStartActivate.start();
}

void TfrmQuorvelMain::closeEvent(QCloseEvent* event) {
  FClosing = true;
  if (FScanInProgress) {
    // The threads stop at their next check; the orchestrator waits for them when it
    // goes, and their stores go with it, never touched by anyone else.
    timScan.stop();
    FScan.Cancel();
  }
  if (FTask.Running()) {
    // What the task was writing is dropped; it stops at its next check.
    timTask.stop();
    FTask.Cancel();
    FTask.Wait();
  }
  // Headless runs save nothing. SaveLayoutSettings only sets values and SaveSettingsNow writes the
  // file, so the layout must come first.
  if (!FStartup.Headless) {
    SaveLayoutSettings();
    SaveSettingsNow();
  }
  event->accept();
}

void TfrmQuorvelMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  UpdateStatusPanelWidths();
}

void TfrmQuorvelMain::DpiChanged() {
  // Font, status panel widths and treemap all depend on dots per inch.
  ApplyViewFont();
  UpdateStatusPanelWidths();
  RedrawTreemap();
}

void TfrmQuorvelMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Language changes that arrive before RestoreSettings has finished are ignored.
  if (event->type() != QEvent::LanguageChange || !FSettingsRestored) return;
  // Everything that shows a built-in text says it again in the new language.
  ApplyTranslatedCaptions();
  RefreshDrives();
  FTreeModel->TextsChanged();
  FFileView->TextsChanged();
  UpdateSelectionInfo();
  RedrawTreemap();
}

void TfrmQuorvelMain::SetLanguage(const std::string& languageCode) {
  // The switch applies in every run; only non-headless runs store the code and write the file.
  SwitchLanguage(FStartup.LocaleFolder, languageCode);
  FStartup.LanguageCode = languageCode;
  if (FStartup.Headless) return;
  FConfig->WriteString(kMainSection, "language", languageCode);
  SaveSettingsNow();
}

// --- keys and the font size -----------------------------------------------------------------

bool TfrmQuorvelMain::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // Leaving the tree's viewport clears sbTreePath.
  if (watched == FTreeViewport && type == QEvent::Leave) sbTreePath->clear();
  if (type == QEvent::ShortcutOverride) {
    // A text box keeps Delete and Enter (deleting text never deletes files), and a
    // button keeps Enter.
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((qobject_cast<QLineEdit*>(watched) && (enter || key == Qt::Key_Delete)) ||
        (qobject_cast<QAbstractButton*>(watched) && enter)) {
      // Accepting ShortcutOverride sends the key to the widget as a key press instead of firing a
      // window shortcut such as a Delete action.
      event->accept();
      return true;
    }
  }
  if (type != QEvent::KeyPress && type != QEvent::Wheel) return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only keys and wheels on widgets of this window are handled; events for other windows pass
  // through.
  if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);

  if (type == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Without Ctrl, the wheel is left to the widget.
    if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
    // One step per notch (120); finer wheels add up to a notch first.
    FWheelRest += wheel->angleDelta().y();
    // Example: two events of 60 add up to 120, giving one step and a rest of 0. A rest of -130
    // gives -1 step and a new rest of -10, since integer division truncates toward zero.
    const int steps = FWheelRest / 120;
    FWheelRest -= steps * 120;
    if (steps != 0) ChangeFontHeight(steps);
    // Ctrl+wheel is consumed, so the view does not scroll as well.
    return true;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // Space previews the selected entry and still reaches the view.
  const bool view = watched == vst || (FFileView && watched == FFileView->View());
  // Auto-repeat is skipped, so holding Space previews once; the key is not consumed.
  if (view && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat())
    QuickPreviewSelected();
  // The numeric pad's / * + - reach the tree commands from any control, also a text box.
  if (key->modifiers() & Qt::KeypadModifier) {
    const char* name = nullptr;
    switch (key->key()) {
      case Qt::Key_Slash: name = "actSelectParent"; break;
      case Qt::Key_Asterisk: name = "actReselectChild"; break;
      case Qt::Key_Plus: name = "actZoom"; break;
      case Qt::Key_Minus: name = "actUnzoom"; break;
      default: break;
    }
    if (name) {
      // The tree's own Ctrl+plus and Ctrl+minus would open or close everything.
      if (key->modifiers() & Qt::ControlModifier) return true;
      // A disabled command still swallows the key, so the focused control never sees it.
      if (Action(name)->isEnabled()) Action(name)->trigger();
      return true;
    }
  }
  // Escape presses Cancel only when the button is shown and enabled; otherwise the key goes on as
  // usual.
  if (key->key() == Qt::Key_Escape && btnCancel->isVisible() && btnCancel->isEnabled()) {
    btnCancel->click();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Example: at 49 with delta 3, the height clamps to 50. At 50, any positive delta changes nothing
// and writes nothing. Headless runs apply the size without saving it.
void TfrmQuorvelMain::ChangeFontHeight(int delta) {
  const int height = std::clamp(TreeFontHeight + delta, kMinFontHeight, kMaxFontHeight);
  if (height == TreeFontHeight) return;
  TreeFontHeight = height;
  ApplyViewFont();
  if (!FStartup.Headless) {
    FConfig->WriteInteger(kMainSection, "fontheight4", TreeFontHeight);
    SaveSettingsNow();
  }
}

void TfrmQuorvelMain::ApplyTheme(int forceTheme) {
  // The account named SYSTEM, in any letter case, is passed on as such and also forces the classic
  // theme.
  const bool system = AsciiEqualNoCase(UserName(), "SYSTEM");
  // A forceTheme below 0 means the configured theme setting.
  const TThemeValues theme = SetupQuorvelTheme(forceTheme < 0 ? UIThemeSetting(*FConfig) : forceTheme, system,
                                                FStartup.ClassicTheme || system);
  FDark = theme.Dark;
  FTreeDelegate->Dark = FDark;
  ApplyViewOptions();
  ApplyViewFont();
  ApplyViewSelectionColors(vst, theme);
  edFilterInclude->SetDark(FDark);
  edFilterExclude->SetDark(FDark);
  // The warning's red, readable on either background.
  lblWarning->setStyleSheet(FDark ? QStringLiteral("color: #ff7b7b;") : QStringLiteral("color: #c00000;"));
}

// The tweaks the views read when they paint or start a drag.
void TfrmQuorvelMain::ApplyViewOptions() {
  FTreeDelegate->AlternateRows = FAltRowColors;
  FTreeDelegate->HorizontalLines = FHorizontalLines;
  vst->setDragEnabled(FEnableDragDrop);
  FFileView->View()->setDragEnabled(FEnableDragDrop);
  panTreemap->GradientEnabled = FGradientEnabled;
}

// --- settings ------------------------------------------------------------------------------

void TfrmQuorvelMain::ReadOptions() {
  // Values pass through ConfigInteger with FConfigContext. The font height is clamped to 11..50,
  // and the group size to at least 0.
  const TIniFile& ini = *FConfig;
  auto integer = [&](const char* key) { return ConfigInteger(ini, FConfigContext, kMainSection, key); };
  TreeFontHeight = static_cast<int>(std::clamp<int64_t>(integer("fontheight4"), kMinFontHeight, kMaxFontHeight));
  // This flag needs exactly 1; the others accept any non-zero value, and altrowcolors only a
  // positive one.
  FFullScanNtfsIfPossible = integer("FullScanNTFSIfPossible") == 1;
  FFileNodeMinGroupSize = static_cast<int>(std::max<int64_t>(integer("FileNodeMinGroupSize"), 0));
  FShowMaxModifiedDate = integer("ShowMaxModifiedDate") != 0;
  FAltRowColors = integer("altrowcolors") > 0;
  const TTweaks tweaks = ReadTweaks(ini, FConfigContext);
  FEnableDragDrop = tweaks.EnableDragDrop;
  FEnableDoubleClickOpen = tweaks.EnableDoubleClickOpen;
  FApplyNewAndChangedFiles = tweaks.ApplyNewAndChangedFiles;
  FHorizontalLines = tweaks.HorizontalLines;
  FGradientEnabled = tweaks.GradientEnabled;
  MonitorFileSystemForChanges = integer("MonitorFileSystemForChanges") != 0;
  FFormat.TreeDecimals = DecimalPlacesSetting(ini);
  FResults.Tree.FileNodeMinGroupSize = FFileNodeMinGroupSize;
  // The colour loader asks by key and gets nothing for a missing key, otherwise the decoded stored
  // text.
  FColors.LoadTreemapColors([&](std::string_view key) -> std::optional<std::u16string> {
    const auto v = ini.Find(kMainSection, key);
    if (!v) return std::nullopt;
    return DecodeConfigText(*v);
  });
}

// Runs once, from the constructor, after every widget exists; it ends by setting
// FSettingsRestored.
void TfrmQuorvelMain::RestoreSettings() {
  const TIniFile& ini = *FConfig;
  auto flag = [&](const std::string& key) { return ConfigBool(ini, FConfigContext, kMainSection, key); };
  auto integer = [&](const std::string& key) { return ConfigInteger(ini, FConfigContext, kMainSection, key); };
  for (const char* name : kCheckedActions) Action(name)->setChecked(flag(std::string(name) + "_Checked"));
  // If no display unit was saved as checked, Dynamic is checked so the group has one.
  if (!FDisplayGroup->checkedAction()) Action("actDisplayDynamic")->setChecked(true);
  actDisplayUnitExecute();
  cbDontShowWarning->setChecked(flag("cbDontShowWarning_Checked"));
  Action("actShowTreemap")->setChecked(flag("showtreemap"));
  Action("actShowFileTypes")->setChecked(flag("showfiletypes"));
  panTreemap->setVisible(Action("actShowTreemap")->isChecked());
  panExt->setVisible(Action("actShowFileTypes")->isChecked());

  // The filter bar: the saved boxes, unless the command line gives a filter, which
  // also shows the bar.
  const TStartupSettings& cl = FStartup.Settings;
  bool filterBar = flag("filterscanresults");
  edFilterInclude->SetHistory(ReadFilterHistory(ini, "FI"));
  edFilterExclude->SetHistory(ReadFilterHistory(ini, "FE"));
  FFileView->RestoreSettings(ini, FConfigContext);
  edFilterInclude->setCurrentText(QStr(ConfigText(ini, FConfigContext, kMainSection, "edFilterInclude_Text")));
  edFilterExclude->setCurrentText(QStr(ConfigText(ini, FConfigContext, kMainSection, "edFilterExclude_Text")));
  bool wholePath = flag("rbMatchPathFilter_Checked");
  // A command-line filter replaces both boxes, even when only one was given; the other box is then
  // emptied.
  if (!cl.Filter.empty() || !cl.FilterExclude.empty()) {
    filterBar = true;
    edFilterInclude->setCurrentText(QStr(cl.Filter));
    edFilterExclude->setCurrentText(QStr(cl.FilterExclude));
  }
  // The command line's path choice wins only when it was given explicitly.
  if (cl.FilterFullPathGiven) wholePath = cl.FilterFullPath;
  (wholePath ? rbMatchPathFilter : rbMatchFilenameFilter)->setChecked(true);
  Action("actFilterScanResults")->setChecked(filterBar);
  panFilter->setVisible(filterBar);

  // Columns: widths and places, as the user left them.
  QHeaderView* header = vst->header();
  for (int i = 0; i < kTreeColumnCount; ++i) {
    const std::string n = std::to_string(i);
    if (const auto w = ini.Find(kMainSection, "col" + n + "width")) {
      const int width = std::atoi(w->c_str());
      // Widths outside 1..4999, or unreadable ones (read as 0), are ignored.
      if (width > 0 && width < 5000) header->resizeSection(i, width);
    }
  }
  // Visual places are filled from 0 upward, each time moving the column saved for that place, so
  // later moves never disturb places already filled. Example: col2pos=0 moves column 2 to the
  // front first.
  for (int position = 0; position < kTreeColumnCount; ++position)
    for (int i = 0; i < kTreeColumnCount; ++i) {
      const auto p = ini.Find(kMainSection, "col" + std::to_string(i) + "pos");
      if (p && std::atoi(p->c_str()) == position) header->moveSection(header->visualIndex(i), position);
    }

  // The window: its size in 96-dpi units, its place, maximised or not.
  const qreal scale = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
  // The design size unless a sensible one was stored.
  auto stored = [&](const char* key, int fallback) {
    try {
      const int64_t v = ini.ReadInteger(kMainSection, key, fallback);
      return v > 0 && v < 100000 ? static_cast<int>(v) : fallback;
    } catch (const TConfigValueError&) {
      return fallback;
    }
  };
  const int width = stored("FormWidth", kDesignWidth);
  const int height = stored("FormHeight", kDesignHeight);
  // expandedTo keeps the window at least its minimum size.
  resize(QSize(static_cast<int>(width * scale), static_cast<int>(height * scale)).expandedTo(minimumSize()));
  const auto pos = ini.Find(kMainSection, "NormPos");
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
  // Without a saved place, the window is centred on the primary screen's available area.
  QPoint topLeft = screen.center() - QPoint(this->width() / 2, this->height() / 2);
  if (pos) {
    const QStringList xy = QString::fromStdString(*pos).split(u',');
    // NormPos is "x,y"; fewer than two parts keep the centred place, and non-numbers read as 0.
    if (xy.size() >= 2) topLeft = QPoint(xy[0].toInt(), xy[1].toInt());
  }
  // A place that is off every screen would hide the window.
  if (screen.isValid() && !screen.intersects(QRect(topLeft, size()))) topLeft = screen.topLeft();
  move(topLeft);
  // "3" is the maximised value that SaveLayoutSettings writes.
  if (ini.ReadString(kMainSection, "ShowCmd", "1") == "3") setWindowState(Qt::WindowMaximized);

  const int treemapHeight = static_cast<int>(integer("panTreemap_Height"));
  const int extWidth = static_cast<int>(integer("panExt_Width"));
  // The saved height and width size the second pane, and the first takes the rest, each with a
  // minimum. Example: a 900-high window and a saved 200 give 700 and 200.
  splTreemap->setSizes({std::max(60, this->height() - treemapHeight), std::max(30, treemapHeight)});
  splExt->setSizes({std::max(100, this->width() - extWidth), std::max(30, extWidth)});
  const int page = static_cast<int>(integer("pageindex"));
  // Only pages 0 to 2 are accepted.
  if (page >= 0 && page <= 2) pcMain->setCurrentIndex(page);
  FSettingsRestored = true;
}

// Sizes are divided by the dpi scale so that RestoreSettings can multiply them back. Values are
// only set here; SaveSettingsNow writes the file.
void TfrmQuorvelMain::SaveLayoutSettings() {
  TIniFile& ini = *FConfig;
  // A minimised window comes back normal-sized.
  const bool maximised = isMaximized();
  // normalGeometry is the size to return to from maximised; when it is invalid, the current
  // geometry is used.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  const qreal scale = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
  ini.WriteInteger(kMainSection, "FormWidth", static_cast<int>(normal.width() / scale));
  ini.WriteInteger(kMainSection, "FormHeight", static_cast<int>(normal.height() / scale));
  ini.WriteString(kMainSection, "NormPos",
                  std::to_string(normal.left()) + "," + std::to_string(normal.top()));
  ini.WriteString(kMainSection, "ShowCmd", maximised ? "3" : "1");
  QHeaderView* header = vst->header();
  for (int i = 0; i < kTreeColumnCount; ++i) {
    const std::string n = std::to_string(i);
    ini.WriteInteger(kMainSection, "col" + n + "width", header->sectionSize(i));
    ini.WriteInteger(kMainSection, "col" + n + "pos", header->visualIndex(i));
  }
  // A hidden pane keeps its previously saved size.
  if (panTreemap->isVisible()) ini.WriteInteger(kMainSection, "panTreemap_Height", panTreemap->height());
  if (panExt->isVisible()) ini.WriteInteger(kMainSection, "panExt_Width", panExt->width());
  if (pcMain->currentIndex() >= 0 && pcMain->currentIndex() <= 2)
    ini.WriteInteger(kMainSection, "pageindex", pcMain->currentIndex());
}

void TfrmQuorvelMain::SaveSettingsNow() {
  // Nothing is saved before RestoreSettings has finished, so a half-built window's defaults never
  // overwrite the file.
  if (FStartup.Headless || !FSettingsRestored) return;
  TIniFile& ini = *FConfig;
  // A failed write is logged and the rest skipped; SaveAdminSettings runs either way.
  try {
    for (const char* name : kCheckedActions) ini.WriteBool(kMainSection, std::string(name) + "_Checked", Action(name)->isChecked());
    ini.WriteBool(kMainSection, "cbDontShowWarning_Checked", cbDontShowWarning->isChecked());
    ini.WriteBool(kMainSection, "showtreemap", Action("actShowTreemap")->isChecked());
    ini.WriteBool(kMainSection, "showfiletypes", Action("actShowFileTypes")->isChecked());
    ini.WriteBool(kMainSection, "filterscanresults", Action("actFilterScanResults")->isChecked());
    ini.WriteBool(kMainSection, "rbMatchPathFilter_Checked", rbMatchPathFilter->isChecked());
    ini.WriteString(kMainSection, "edFilterInclude_Text", EncodeConfigText(U16(edFilterInclude->currentText())));
    ini.WriteString(kMainSection, "edFilterExclude_Text", EncodeConfigText(U16(edFilterExclude->currentText())));
    WriteFilterHistory(ini, "FI", edFilterInclude->History());
    WriteFilterHistory(ini, "FE", edFilterExclude->History());
    FFileView->SaveSettings(ini);
    // Only the two size orders are remembered; the others start from Allocated again.
    const int sortColumn = FResults.Tree.Sort().Column;
    if (sortColumn == tcSize || sortColumn == tcAllocated)
      ini.WriteInteger(kMainSection, "vst_header_SortColumn", sortColumn);
    else
      ini.DeleteKey(kMainSection, "vst_header_SortColumn");
    ini.WriteInteger(kMainSection, "fontheight4", TreeFontHeight);
    ini.WriteInteger(kMainSection, "rowheight4", TreeRowHeight);
    ini.UpdateFile();
  } catch (const std::exception& e) {
    LogLine(std::string("SaveSettingsNow: ") + e.what());
  }
  SaveAdminSettings();
}
