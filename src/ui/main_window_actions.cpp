// The main window's commands: every action with its caption, shortcut and start state
// in one table, the two menus built from it, and the option toggles.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include "app/debugutils.h"
#include "app/elevation.h"
#include "app/language_table.h"
#include "base/name_codec.h"
#include "platform/process_start.h"
#include "platform/program_path.h"
#include "ui/file_types_panel.h"
#include "ui/file_view_page.h"
#include "ui/filter_edit.h"
#include "ui/language_dialog.h"
#include "ui/tweaks_dialog.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

namespace {

// CreateActions enables only the On entries; Off and Later entries both start disabled, and
// nothing in this file enables either of them later.
enum class TStart {
  On,     // enabled from the start
  Off,    // enabled once results are shown
  Later,  // its feature is not part of this build yet: stays disabled
};

// One row of the action table. Name is both the action's object name and its key in FActions, so
// each name must be unique. Rows are filled by position and may stop after Start, leaving
// Checkable and Checked false. A null BuiltIn leaves the Design caption in place when captions are
// translated.
struct TActionSpec {
  const char* Name;
  const char* Design;         // the caption when there is no built-in text
  const char16_t* BuiltIn;    // the caption's built-in text (translated), or nil
  const char* Shortcuts;      // ";"-separated, portable text
  TStart Start;
  bool Checkable = false;
  bool Checked = false;
};

// Ctrl+Alt+F belongs to Export File Types; Show Folder and File Names keeps its own
// Ctrl+Shift+N, so no key means two things.
const TActionSpec kActions[] = {
    {"actScan", "Scan", u"扫描", "F5;Ctrl+F5", TStart::On},
    {"actSelectFolder", "Select Folder...", u"选择文件夹", "F3", TStart::On},
    {"actSelectMultiple", "Select Multiple...", u"选择多个", "Alt+F3", TStart::On},
    {"actSelectDeviceFolder", "Select Device Folder...", u"选择设备文件夹", "Ctrl+F3", TStart::On},
    {"actSelectCSV", "Select CSV file...", u"选择 CSV 文件", "Shift+F3", TStart::On},
    {"actSelectMFT", "Select MFT", nullptr, "Ctrl+Alt+F3", TStart::On},
    {"NewInstance1", "New Instance", u"新实例", "Ctrl+N", TStart::On},
    {"actResetTreeExpansion", "Reset tree expansion", u"重置树扩展", "F4", TStart::Off},
    {"actExpandAll", "Expand All", u"全部展开", "Shift+F4", TStart::Off},
    {"actSelectParent", "Select Parent", u"选择父", "F6", TStart::Off},
    {"actReselectChild", "Reselect Child", u"重新选择子", "F7", TStart::Off},
    {"actZoom", "Zoom Treemap", u"放大树图", "F10", TStart::Off},
    {"actUnzoom", "Unzoom Treemap", u"缩小树图", "F11", TStart::Off},
    {"actExportTreemap", "Save Treemap Image as .png file", u"将树图图像另存为 .png 文件", "Ctrl+S", TStart::Off},
    {"actExplorerHere", "Explore Folder", u"浏览文件夹", "Ctrl+E", TStart::Off},
    {"actCommandPromptHere", "Command Prompt Here", u"命令提示符", "Ctrl+P", TStart::Off},
    {"actCopyPath", "Copy Path", u"复制路径", "Ctrl+Alt+C", TStart::Off},
    {"actCopy", "Copy", u"复制", "Ctrl+C", TStart::Off},
    {"actCut", "Cut", u"剪切", "Ctrl+X", TStart::Off},
    {"actDeleteRecycle", "Delete (to Recycle Bin)", u"删除 (到回收站)", "Del", TStart::Off},
    {"actDeleteNoRecycle", "Delete (No undelete possible)", u"删除 (无法撤消删除)", "Shift+Del", TStart::Off},
    {"actOpen", "Open file or folder", u"打开文件或文件夹", "Return;Enter", TStart::On},
    {"actProperties", "Properties", nullptr, "Alt+Return", TStart::On},
    {"actExport", "Export to CSV file...", u"导出到 .CSV 文件", "Ctrl+Alt+E", TStart::Off},
    {"actExportVisible", "Copy file and size info to clipboard", u"将文件和大小信息复制到剪贴板", "Ctrl+Shift+C",
     TStart::Off},
    {"actExportFileTypes", "Export File Types to CSV file...", u"将文件类型导出到 CSV 文件", "Ctrl+Alt+F",
     TStart::Off},
    {"DumpMFTFile1", "Dump MFT File", u"转储 MFT 文件", "", TStart::On},
    {"actCheckForUpdatesNow", "Check for updates now", u"现在检查更新", "", TStart::On},
    {"actResetConfig", "Reset Configuration to default values", u"将配置重置为默认值", "", TStart::Later},
    {"Exit1", "Exit", u"退出", "Alt+F4", TStart::On},
    {"actDisplayDynamic", "Display Dynamic values", u"显示动态值", "", TStart::On, true, true},
    {"actDisplayBytes", "Display Byte values", u"显示字节值", "", TStart::On, true},
    {"actDisplayKB", "Display KB values", u"显示 KB 值", "", TStart::On, true},
    {"actDisplayMB", "Display MB values", u"显示 MB 值", "", TStart::On, true},
    {"actDisplayGB", "Display GB values", u"显示 GB 值", "", TStart::On, true},
    {"actDisplayTB", "Display TB values", u"显示 TB 值", "", TStart::On, true},
    {"actFilterScanResults", "Filter Scan Results", u"过滤扫描结果", "Ctrl+Shift+F", TStart::On, true},
    {"actApplyFilter", "Apply Filter", u"应用过滤器", "Shift+F5", TStart::On},
    {"actWindowsContextMenu", "Windows Explorer context menu", u"Windows 资源管理器上下文菜单", "", TStart::On, true},
    {"actRunAsAdmin", "Always Run as Administrator", u"总是以管理员身份运行", "", TStart::On, true},
    {"actRestartAsAdmin", "Restart as Administrator", u"以管理员身份重新启动", "", TStart::On},
    {"actCheckForUpdates", "Check for updates", u"检查更新", "", TStart::On, true, true},
    {"actAutoScan", "Auto scan after making selection", u"选择后自动扫描", "", TStart::On, true, true},
    {"actShowFileTypes", "Show File Types", u"显示文件类型", "F8", TStart::On, true, true},
    {"actShowTreemap", "Show Treemap", u"显示树图", "F9", TStart::On, true, true},
    {"actShowAllocatedSize", "Show Allocated Size on Treemap", u"在树图上显示已分配大小", "", TStart::On, true, true},
    {"actShowFreeSpace", "Show Free Space on Treemap", u"在树图上显示可用空间", "Ctrl+Shift+S", TStart::On, true},
    {"actShowTreemapFilenames", "Show Folder and File Names on Treemap", u"在树图上显示文件夹和文件名",
     "Ctrl+Shift+N", TStart::On, true, true},
    {"actSetColors", "Colors...", u"颜色", "", TStart::On},
    {"actTweaks", "Tweaks...", u"调整", "", TStart::On},
    {"actLanguage", "Language...", nullptr, "", TStart::On},
};

// The menus, by action name; "-" is a separator.
const char* const kFileMenu[] = {
    "actScan", "actSelectFolder", "actSelectMultiple", "actSelectDeviceFolder", "actSelectCSV", "actSelectMFT", "NewInstance1", "-",
    "actResetTreeExpansion", "actExpandAll", "actSelectParent", "actReselectChild", "actZoom", "actUnzoom",
    "actExportTreemap", "-", "actExplorerHere", "actCommandPromptHere", "actCopyPath", "-", "actCopy", "actCut",
    "actDeleteRecycle", "actDeleteNoRecycle", "-", "actExport", "actExportVisible", "actExportFileTypes",
    "DumpMFTFile1", "-", "actCheckForUpdatesNow", "actResetConfig", "-", "Exit1",
};
// Built by BuildMenus the same way as the File menu. The six display entries come first and stand
// for the exclusive unit group made in CreateActions.
const char* const kOptionsMenu[] = {
    "actDisplayDynamic", "actDisplayBytes", "actDisplayKB", "actDisplayMB", "actDisplayGB", "actDisplayTB", "-",
    "actFilterScanResults", "-", "actWindowsContextMenu", "actRunAsAdmin", "actCheckForUpdates", "actAutoScan",
    "-", "actShowFileTypes", "actShowTreemap", "actShowAllocatedSize", "actShowFreeSpace",
    "actShowTreemapFilenames", "actSetColors", "actTweaks", "-", "actLanguage",
};

// Linear search of kActions by name; returns nullptr for a name not in the table.
// ApplyTranslatedCaptions calls it once per action.
const TActionSpec* SpecOf(const std::string& name) {
  for (const TActionSpec& a : kActions)
    if (name == a.Name) return &a;
  return nullptr;
}

}  // namespace

// Turns each table row into a QAction owned by the window. This must run before BuildMenus,
// ConnectActions and ApplyTranslatedCaptions, because all of them look actions up through
// FActions. Captions start as the Latin-1 design text and are replaced later by the translated
// ones.
void TfrmQuorvelMain::CreateActions() {
  for (const TActionSpec& spec : kActions) {
    auto* a = new QAction(QString::fromLatin1(spec.Design), this);
    a->setObjectName(QString::fromLatin1(spec.Name));
    QList<QKeySequence> keys;
    // Splitting skips empty parts, so "" gives no shortcut and "F5;Ctrl+F5" gives two. Both are
    // parsed as portable text.
    for (const QString& k : QString::fromLatin1(spec.Shortcuts).split(u';', Qt::SkipEmptyParts))
      keys << QKeySequence::fromString(k, QKeySequence::PortableText);
    a->setShortcuts(keys);
    // The window sees its shortcuts wherever the focus is inside it.
    a->setShortcutContext(Qt::WindowShortcut);
    a->setCheckable(spec.Checkable);
    a->setChecked(spec.Checked);
    a->setEnabled(spec.Start == TStart::On);
    // Adding the action to the window makes its shortcut work even when the action is in no menu,
    // as with actSelectMFT.
    addAction(a);
    FActions[spec.Name] = a;
  }
  // In an exclusive group, checking one unit unchecks the others. Only actDisplayDynamic starts
  // checked in the table, so the group begins with exactly one checked entry.
  FDisplayGroup = new QActionGroup(this);
  FDisplayGroup->setExclusive(true);
  for (const char* name : {"actDisplayDynamic", "actDisplayBytes", "actDisplayKB", "actDisplayMB", "actDisplayGB",
                           "actDisplayTB"})
    FDisplayGroup->addAction(Action(name));
}

// Returns nullptr for an unknown name. The callers in this file dereference the result directly,
// so every name they pass must appear in kActions.
QAction* TfrmQuorvelMain::Action(const char* name) const {
  const auto it = FActions.find(name);
  return it == FActions.end() ? nullptr : it->second;
}

// Fills both menus from the name lists. The menus get empty titles here, and
// ApplyTranslatedCaptions gives them their texts.
void TfrmQuorvelMain::BuildMenus() {
  // Takes either name array through auto. Each name is added in order, and "-" becomes a
  // separator.
  auto fill = [&](QMenu* menu, const auto& names) {
    for (const char* name : names) {
      if (std::string_view(name) == "-") {
        menu->addSeparator();
        continue;
      }
      // The lookup comes before the skip below, so actSelectMFT is looked up but never added. It
      // stays reachable only through its Ctrl+Alt+F3 shortcut.
      QAction* a = Action(name);
      // Select MFT has its key, but no place in the menu.
      if (std::string_view(name) == "actSelectMFT") continue;
      menu->addAction(a);
    }
  };
  mnuFile = menuBar()->addMenu(QString());
  mnuFile->setObjectName(QStringLiteral("File1"));
  fill(mnuFile, kFileMenu);
  mnuOptions = menuBar()->addMenu(QString());
  mnuOptions->setObjectName(QStringLiteral("Options1"));
  fill(mnuOptions, kOptionsMenu);
}

// Sets every visible text in the window's current language and can run again after the language
// changes. The rows with a null BuiltIn keep their design caption in the loop; actProperties and
// actLanguage then get their texts explicitly below.
void TfrmQuorvelMain::ApplyTranslatedCaptions() {
  for (const auto& [name, action] : FActions) {
    const TActionSpec* spec = SpecOf(name);
    if (spec && spec->BuiltIn) action->setText(Tr(spec->BuiltIn));
  }
  mnuFile->setTitle(TrIn("main menu", u"文件"));
  // "属性" is also the Attributes column.
  Action("actProperties")->setText(TrIn("properties", u"属性"));
  mnuOptions->setTitle(Tr(u"选项"));
  // The language menu shows the language in use.
  Action("actLanguage")->setText(Tr(u"语言") + QStringLiteral("... (") +
                                 QString::fromStdString(LanguageCaptionSuffix(FStartup.LanguageCode)) + QLatin1Char(')'));
  // This check must come before FReadyText is updated on the next line. It compares the status
  // with the ready text of the old language, so a status showing anything else, such as a scan
  // message, is left alone.
  if (!FScanInProgress && lblStatus->text() == FReadyText) lblStatus->setText(Tr(u"就绪..."));
  FReadyText = Tr(u"就绪...");
  btnScan->setText(Tr(u"扫描"));
  btnCancel->setText(Tr(u"取消"));
  btnRestart->setText(Tr(u"以管理员身份重新启动"));
  lblWarning->setText(
      Tr(u"Quorvel 需要 \"管理员\" 权限, 启用高速扫描 NTFS 硬盘和访问所有的系统文件和文件夹. 点击 \"以管理员身份重新启动\" 按钮启用管理员权限."));
  cbDontShowWarning->setText(Tr(u"不要再次显示"));
  lblSelect->setText(Tr(u"选择:"));
  // An empty status also gets the ready text, which also covers the first call.
  if (lblStatus->text().isEmpty()) lblStatus->setText(Tr(u"就绪..."));
  lblSelection->setText(TrIn("selection label", u"选择:"));
  // The built-in texts carry leading spaces; trimming after translation removes them from whatever
  // the translation returns.
  lblTotal_Space->setText(Tr(u"        总空间:").trimmed());
  lblSpace_Used->setText(Tr(u"      已用空间:").trimmed());
  lblSpace_Free->setText(Tr(u"      可用空间:").trimmed());
  lblReserved_Space->setText(Tr(u"预留空间:").trimmed());
  pcMain->setTabText(pcMain->indexOf(tsTree), Tr(u"树查看"));
  pcMain->setTabText(pcMain->indexOf(tsFiles), Tr(u"文件查看"));
  pcMain->setTabText(pcMain->indexOf(tsAbout), Tr(u"关于"));
  btnClear->setText(Tr(u"清除"));
  btnApply->setText(Tr(u"应用过滤器"));
  rbMatchFilenameFilter->setText(Tr(u"仅匹配文件名"));
  rbMatchFilenameFilter->setToolTip(Tr(u"(快速)"));
  rbMatchPathFilter->setText(Tr(u"匹配整个路径"));
  rbMatchPathFilter->setToolTip(Tr(u"(警告: 可能很慢!)"));
  edFilterInclude->RetranslateClearEntry();
  edFilterExclude->RetranslateClearEntry();
  lblFilterInclude->setText(Tr(u"包括过滤器:"));
  lblFilterExclude->setText(Tr(u"排除过滤器:"));
  // This reads the action's text, so it must come after the loop above has translated it.
  sbFilter->setToolTip(Action("actFilterScanResults")->text());
  // One built-in text per tree column, in column order. The array length is tied to
  // kTreeColumnCount, so adding a column without adding its text fails to compile only if the list
  // grows too long.
  static const char16_t* const kColumns[kTreeColumnCount] = {u"文件夹", u"父级百分比", u"大小  ", u"文件", u"修改时间",
                                                             u"属性", u"文件夹", u"项目", u"分配       "};
  QStringList titles;
  for (const char16_t* c : kColumns) titles << Tr(c);
  // The name column and the folder count share a built-in text.
  titles[tcFolder] = TrIn("tree column 0", kColumns[tcFolder]);
  // Column titles reach the model in one call; the file-types panel, file view and update bar then
  // translate their own texts.
  FTreeModel->SetColumnTitles(titles);
  FFileTypes->ApplyTranslatedCaptions();
  FFileView->ApplyTranslatedCaptions();
  TranslateUpdateBar();
  UpdateTreeSelectionStatus();
}

// Wires every action and button to its handler. It needs both CreateActions and the layout's
// widgets, since it dereferences actions and widget pointers directly.
void TfrmQuorvelMain::ConnectActions() {
  connect(Action("actRestartAsAdmin"), &QAction::triggered, this, [this] { actRestartAsAdminExecute(); });
  connect(Action("actRunAsAdmin"), &QAction::triggered, this, [this] { actRunAsAdminExecute(); });
  connect(Action("actExport"), &QAction::triggered, this, [this] { actExportExecute(); });
  connect(Action("DumpMFTFile1"), &QAction::triggered, this, [this] { actDumpMftExecute(); });
  // F5 and the menu come in as Other. Only the Scan button below passes ScanButton, which may open
  // a dialog to choose the folder or file.
  connect(Action("actScan"), &QAction::triggered, this, [this] { actScanExecute(TScanSender::Other); });
  connect(Action("actSelectFolder"), &QAction::triggered, this, [this] { actSelectSourceExecute(DT_FOLDER); });
  connect(Action("actSelectMultiple"), &QAction::triggered, this, [this] { actSelectSourceExecute(DT_MULTIPLE); });
  connect(Action("actSelectDeviceFolder"), &QAction::triggered, this,
          [this] { actSelectSourceExecute(DT_DEVICEFOLDER); });
  connect(Action("actLanguage"), &QAction::triggered, this, [this] { actLanguageExecute(); });
  connect(Action("actTweaks"), &QAction::triggered, this, [this] { actTweaksExecute(); });
  connect(Action("actSelectCSV"), &QAction::triggered, this, [this] { actSelectSourceExecute(DT_CSVFILE); });
  connect(Action("actSelectMFT"), &QAction::triggered, this, [this] { actSelectSourceExecute(DT_MFTFILE); });
  connect(Action("NewInstance1"), &QAction::triggered, this, [this] { actNewInstanceExecute(); });
  // Exit goes through QWidget::close, so closeEvent runs just as for the window's close button.
  connect(Action("Exit1"), &QAction::triggered, this, &QWidget::close);
  connect(Action("actResetTreeExpansion"), &QAction::triggered, this, [this] { actResetTreeExpansionExecute(); });
  connect(Action("actExpandAll"), &QAction::triggered, this, [this] { actExpandAllExecute(); });
  connect(Action("actSelectParent"), &QAction::triggered, this, [this] { actSelectParentExecute(); });
  connect(Action("actReselectChild"), &QAction::triggered, this, [this] { actReselectChildExecute(); });
  // One handler serves the whole unit group: it reads which action is checked, not which one was
  // triggered.
  connect(FDisplayGroup, &QActionGroup::triggered, this, [this] { actDisplayUnitExecute(); });
  connect(Action("actFilterScanResults"), &QAction::triggered, this, [this] { actFilterScanResultsExecute(); });
  connect(Action("actApplyFilter"), &QAction::triggered, this, [this] { actApplyFilterExecute(); });
  connect(Action("actShowFileTypes"), &QAction::triggered, this, [this] { actShowFileTypesExecute(); });
  connect(Action("actShowTreemap"), &QAction::triggered, this, [this] { actShowTreemapExecute(); });
  // The three treemap drawing options each store the settings and redraw at once.
  for (const char* name : {"actShowAllocatedSize", "actShowFreeSpace", "actShowTreemapFilenames"})
    connect(Action(name), &QAction::triggered, this, [this] {
      SaveSettingsNow();
      RedrawTreemap();
    });
  connect(Action("actAutoScan"), &QAction::triggered, this, [this] { SaveSettingsNow(); });
  connect(Action("actCheckForUpdates"), &QAction::triggered, this, [this] { SaveSettingsNow(); });
  connect(Action("actCheckForUpdatesNow"), &QAction::triggered, this, [this] { CheckForUpdates(true, true); });
  connect(Action("actWindowsContextMenu"), &QAction::triggered, this, [this] {
    UpdateDesktopIntegration(true);
    SaveSettingsNow();
  });
  connect(btnScan, &QPushButton::clicked, this, [this] { actScanExecute(TScanSender::ScanButton); });
  connect(btnRestart, &QPushButton::clicked, this, [this] { Action("actRestartAsAdmin")->trigger(); });
  // Cancel stops every kind of work that is running: a background task, a scan, or the file view's
  // own work, in that order.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    if (FTask.Running()) FTask.Cancel();
    if (FScanInProgress) FScan.Cancel();
    if (FFileView->Busy()) FFileView->Cancel();
  });
  // The button passes its new state. The action is checked to match first because
  // actFilterScanResultsExecute reads the action, not the button.
  connect(sbFilter, &QToolButton::clicked, this, [this](bool down) {
    Action("actFilterScanResults")->setChecked(down);
    actFilterScanResultsExecute();
  });
  // Going through the action keeps one path for the button, Shift+F5 and Enter, and so one set of
  // guards in actApplyFilterExecute.
  connect(btnApply, &QPushButton::clicked, this, [this] { Action("actApplyFilter")->trigger(); });
  connect(btnClear, &QPushButton::clicked, this, [this] {
    edFilterInclude->setCurrentText(QString());
    edFilterExclude->setCurrentText(QString());
    edFilterInclude->setFocus();
  });
  // Enter in either filter box applies the filter.
  for (QComboBox* box : {edFilterInclude, edFilterExclude})
    connect(box->lineEdit(), &QLineEdit::returnPressed, btnApply, &QPushButton::click);
  connect(cbDontShowWarning, &QCheckBox::toggled, this, [this] {
    UpdateWarningPanel();
    SaveSettingsNow();
  });
}

// Takes the display unit from whichever unit action is checked. With the exclusive group exactly
// one is checked; if none were, DisplayMode would stay as it was. Every view that shows sizes is
// then told its texts changed, and the treemap is redrawn, before the choice is saved.
void TfrmQuorvelMain::actDisplayUnitExecute() {
  using M = TSizeDisplayMode;
  const std::pair<const char*, M> modes[] = {{"actDisplayBytes", M::Bytes}, {"actDisplayKB", M::KB},
                                             {"actDisplayMB", M::MB},       {"actDisplayGB", M::GB},
                                             {"actDisplayTB", M::TB},       {"actDisplayDynamic", M::Dynamic}};
  for (const auto& [name, mode] : modes)
    if (Action(name)->isChecked()) FFormat.DisplayMode = mode;
  FTreeModel->TextsChanged();
  vst->viewport()->update();
  FFileView->TextsChanged();
  FFileTypes->TextsChanged();
  UpdateSelectionInfo();
  UpdateTreeSelectionStatus();
  RedrawTreemap();
  SaveSettingsNow();
}

// The visibility follows the action's check state, which QAction has already toggled before
// triggered fires.
void TfrmQuorvelMain::actShowFileTypesExecute() {
  panExt->setVisible(Action("actShowFileTypes")->isChecked());
  SaveSettingsNow();
}

// Hiding the treemap clears its zoom before UpdateTreemapActions runs, so the zoom actions reflect
// the cleared state. Only a shown treemap is redrawn.
void TfrmQuorvelMain::actShowTreemapExecute() {
  const bool shown = Action("actShowTreemap")->isChecked();
  panTreemap->setVisible(shown);
  // A hidden treemap is not zoomed.
  if (!shown) SetTreemapRoot(kNoNode);
  if (shown) RedrawTreemap();
  UpdateTreemapActions();
  SaveSettingsNow();
}

// Updates are held off while the panel's visibility changes and the button follows it, so the
// window repaints once after both. Focus goes to the include box only when the bar opens.
void TfrmQuorvelMain::actFilterScanResultsExecute() {
  const bool shown = Action("actFilterScanResults")->isChecked();
  setUpdatesEnabled(false);
  panFilter->setVisible(shown);
  UpdateFilterButton();
  setUpdatesEnabled(true);
  if (shown) edFilterInclude->setFocus();
  SaveSettingsNow();
}

// isVisibleTo(this) reports what setVisible asked for even while the window itself is not yet
// shown, so the button matches the panel during start-up too.
void TfrmQuorvelMain::UpdateFilterButton() { sbFilter->setChecked(panFilter->isVisibleTo(this)); }

// The Apply button and its action always follow `enabled`. The boxes, their labels and Clear
// follow it only when `all` is set.
void TfrmQuorvelMain::EnableFilterControls(bool enabled, bool all) {
  btnApply->setEnabled(enabled);
  Action("actApplyFilter")->setEnabled(enabled);
  if (!all) return;
  for (QWidget* w : std::initializer_list<QWidget*>{btnClear, edFilterInclude, edFilterExclude, lblFilterInclude,
                                                    lblFilterExclude})
    w->setEnabled(enabled);
}

// Refilters the results already loaded instead of scanning again.
void TfrmQuorvelMain::actApplyFilterExecute() {
  // Only between scans and tasks, and only on results that are there.
  if (Busy() || !btnScan->isVisible() || !btnScan->isEnabled()) return;
  btnApply->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // With the filter bar unchecked, the filter has empty include and exclude patterns, so applying
  // it drops any earlier filtering. Only the path-match choice is carried over.
  const TScanFilter filter = FilterBarChecked() ? CurrentFilter() : TScanFilter{u"", u"", rbMatchPathFilter->isChecked()};
  // Monitors stop before the tree is remade and restart only after FShownFilter has the new
  // filter. Without the Headless flag they would be watching the old tree's entries.
  StopMonitors();
  // The filtered tree is new: the zoom ends with the old one.
  RemakeViews([&] { FResults.ApplyFilter(filter); }, false);
  FShownFilter = filter;
  if (!FStartup.Headless) StartMonitors();
  // The wait cursor pushed above is popped here. Apply was disabled for the duration, so a second
  // Enter during the work cannot start it again.
  QApplication::restoreOverrideCursor();
  btnApply->setEnabled(true);
}

// Rescans only when nothing is running, a source is selected and results are shown. Otherwise the
// flag only takes effect at the next scan.
void TfrmQuorvelMain::actRestartAsAdminExecute() {
  // The window never runs as root and so never restarts with raised rights: from now on
  // it reads NTFS drives it cannot open through the privileged helper (which asks for
  // an administrator's password), and the drive shown is scanned again that way.
  FReadThroughHelper = true;
  UpdateWarningPanel();
  if (!Busy() && SelectedSource() && !FResults.Empty()) actScanExecute(TScanSender::Other);
}

// The choice is saved first. Checking the option while the process is not elevated then takes the
// same helper path as Restart as Administrator; unchecking it only updates the warning bar.
void TfrmQuorvelMain::actRunAsAdminExecute() {
  SaveSettingsNow();
  if (Action("actRunAsAdmin")->isChecked() && !IsElevated(true)) actRestartAsAdminExecute();
  UpdateWarningPanel();
}

// Starts this program's executable detached and with no arguments. A missing path or a failed
// start is only logged; the user sees nothing.
void TfrmQuorvelMain::actNewInstanceExecute() {
  const std::string exe = ExecutablePath();
  if (exe.empty() || !StartDetachedProcess({exe})) LogLine("New instance: the program could not be started");
}

// The dialog deletes itself when closed. open() returns at once, so the chosen language is taken
// in the accepted handler rather than here.
void TfrmQuorvelMain::actLanguageExecute() {
  auto* dialog = new TfrmSelectLanguage(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->SetupLanguages(FStartup.LocaleFolder, FStartup.LanguageCode);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    // With no entry chosen the language stays as it is.
    if (!dialog->SelectedLanguageCode.empty()) SetLanguage(dialog->SelectedLanguageCode);
  });
  dialog->open();
}

// The dialog starts from the window's current options and asks IsLockedOption for each key, so
// options the administrator locked cannot be changed. Its result is applied only when it is
// accepted.
void TfrmQuorvelMain::actTweaksExecute() {
  auto* dialog = new TfrmTweaks(this, CurrentTweaks());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->LockOptions([this](std::string_view key) { return IsLockedOption(key); });
  connect(dialog, &QDialog::accepted, this, [this, dialog] { ApplyTweaks(dialog->Tweaks()); });
  dialog->open();
}

// A snapshot of the options the Tweaks dialog edits, read from the window's fields. ApplyTweaks
// also uses it to tell which options changed.
TTweaks TfrmQuorvelMain::CurrentTweaks() const {
  TTweaks t;
  t.EnableDragDrop = FEnableDragDrop;
  t.EnableDoubleClickOpen = FEnableDoubleClickOpen;
  t.MonitorFileSystemForChanges = MonitorFileSystemForChanges;
  t.ApplyNewAndChangedFiles = FApplyNewAndChangedFiles;
  t.ShowMaxModifiedDate = FShowMaxModifiedDate;
  t.FullScanNtfsIfPossible = FFullScanNtfsIfPossible;
  t.ClassicTheme = FStartup.ClassicTheme;
  t.HorizontalLines = FHorizontalLines;
  t.AltRowColors = FAltRowColors;
  t.GradientEnabled = FGradientEnabled;
  t.Decimals = FFormat.TreeDecimals;
  t.FileNodeMinGroupSize = FFileNodeMinGroupSize;
  return t;
}

// The before snapshot must be taken before any field is assigned; every comparison below relies on
// it.
void TfrmQuorvelMain::ApplyTweaks(const TTweaks& t) {
  const TTweaks before = CurrentTweaks();
  FEnableDragDrop = t.EnableDragDrop;
  FEnableDoubleClickOpen = t.EnableDoubleClickOpen;
  FApplyNewAndChangedFiles = t.ApplyNewAndChangedFiles;
  FShowMaxModifiedDate = t.ShowMaxModifiedDate;        // from the next scan
  FFullScanNtfsIfPossible = t.FullScanNtfsIfPossible;  // from the next scan
  FStartup.ClassicTheme = t.ClassicTheme;
  FHorizontalLines = t.HorizontalLines;
  FAltRowColors = t.AltRowColors;
  FGradientEnabled = t.GradientEnabled;
  // Decimals are clamped into 0..kMaxDecimals, so a requested -2 becomes 0. The comparisons below
  // use the clamped value, so asking for a value that clamps to the current one triggers no
  // refresh.
  FFormat.TreeDecimals = std::clamp(t.Decimals, 0, kMaxDecimals);
  // A negative minimum group size becomes 0. The tree takes the new size only when it is next
  // built.
  FFileNodeMinGroupSize = std::max(t.FileNodeMinGroupSize, 0);
  FResults.Tree.FileNodeMinGroupSize = FFileNodeMinGroupSize;  // from the next tree build
  // A headless window writes no configuration. A failed write is shown as an error message naming
  // the configuration file, and the new options stay applied in memory anyway.
  if (!FStartup.Headless) {
    try {
      WriteTweaks(*FConfig, t);
      FConfig->UpdateFile();
    } catch (const std::exception& e) {
      ShowMessage(Tr(u"无法保存配置文件") + QStringLiteral("\n") + QString::fromStdString(FConfig->FileName()) +
                      QStringLiteral("\n") + QStr(NameFromBytes(e.what())),
                  QMessageBox::Critical);
    }
  }
  // The theme is reapplied only when the classic-theme choice changed. The view options are
  // reapplied every time.
  if (before.ClassicTheme != t.ClassicTheme) ApplyTheme();
  ApplyViewOptions();
  if (before.Decimals != FFormat.TreeDecimals) FTreeModel->TextsChanged();
  if (before.GradientEnabled != t.GradientEnabled || before.Decimals != FFormat.TreeDecimals) RedrawTreemap();
  vst->viewport()->update();
  UpdateSelectionInfo();
  UpdateTreeSelectionStatus();
  // Starts or stops live monitoring by the new setting.
  if (before.MonitorFileSystemForChanges != t.MonitorFileSystemForChanges)
    SetMonitorFileSystemForChanges(t.MonitorFileSystemForChanges);
}

// Ignored while a scan or task runs, and when the source list has no entry of that kind. Otherwise
// it selects the entry without the usual selection handling and then clicks Scan, so the
// ScanButton path, which may open a chooser dialog, does the rest.
void TfrmQuorvelMain::actSelectSourceExecute(int kind) {
  if (Busy()) return;
  const int index = FSources.IndexOfKind(static_cast<TSourceKind>(kind));
  if (index < 0) return;
  SelectSourceQuietly(index);
  btnScan->click();
}
