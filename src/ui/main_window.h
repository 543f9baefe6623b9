// The main window: the source list and the scan at the top, the filter bar, and the
// pages with the tree view, the file-types panel and the treemap. It owns the results
// shown (TScanResults) and the scan in progress (TScanOrchestrator), and drives the
// scan from a timer that polls it, so the window never waits and never pumps events
// inside a handler.
//
// The class is split by concern over several files:
//   main_window.cpp         creation, life cycle, keyboard, font size, persisted settings
//   main_window_layout.cpp  the widgets and their places
//   main_window_actions.cpp the actions table, the menus and the option toggles
//   main_window_scan.cpp    choosing a source, scanning, progress, the space labels
//   main_window_views.cpp   the tree view's commands, selection summary
//   main_window_treemap.cpp the treemap: drawing, pointing and clicking, zoom, colours,
//                           saving the picture
//   main_window_monitor.cpp live changes: folder monitors, removals, the refresh
//   main_window_files.cpp   acting on the selected entries: open, show, copy, delete
//   main_window_menu.cpp    the context menu, drag and drop, preview, desktop entries
//   main_window_fileview.cpp the file view page, the file-types panel, their exports
//   main_window_tasks.cpp   long work besides the scan: the CSV export, the MFT dump
//   main_window_update.cpp  the update check and its bar
//   main_window_overrides.cpp options the administrator locked, the override write-back
//
// Main thread only. The stores a scan fills belong to the orchestrator until the scan
// has finished, and only then replace the shown ones, with the views reset around it.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/background_task.h"
#include "app/clparameters.h"
#include "app/config_keys.h"
#include "app/ini_file.h"
#include "app/scan_orchestration.h"
#include "app/scan_results.h"
#include "app/source_list.h"
#include "app/volume_dump.h"
#include "app/startup.h"
#include "app/tweaks.h"
#include "export/value_format.h"
#include "monitor/folder_mon.h"
#include "platform/mount_watch.h"
#include "platform/usb_watch.h"
#include "tree/selected_paths.h"
#include "treemap/treemap_colors.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMimeData;
class QMenu;
class QProcess;
class TPortableDeviceBackend;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeView;
class QWidget;
class TFileAssociationDetails;
class TFileTypesPanel;
class TFileViewPage;
class TFilterEdit;
class TResultTreeModel;
class TTreeViewDelegate;
class TTreemapPanel;
class TfrmSelectMultiple;
class TUpdateChecker;

// Who asked for a scan: the Scan button (which may open a dialog to choose the folder
// or file), another control or key (F5, the source list), or the start-up routine.
enum class TScanSender { None, ScanButton, Other };

class TfrmQuorvelMain : public QMainWindow {
  Q_OBJECT

 public:
  TfrmQuorvelMain(const TStartup& startup, const TCommandLine& commandLine, QWidget* parent = nullptr);
  ~TfrmQuorvelMain() override;

  // Operations of the window other parts call.
  void UpdateSelectionInfo();
  void ShowScanProgress(int percent, uint64_t files, uint64_t folders);
  void ClearResults();
  void ApplyTranslatedCaptions();
  void SaveSettingsNow();
  void EnableFilterControls(bool enabled, bool all);
  bool ScanInProgress() const { return FScanInProgress; }
  // A scan or a task runs: the shown stores must stay as they are.
  bool Busy() const;
  // Shows the window in another language (a catalogue folder's name) from now on, and
  // keeps the choice for the next start.
  void SetLanguage(const std::string& languageCode);
  // Live changes on or off (the Tweaks option); kept for the next start, and the
  // monitors follow at once.
  void SetMonitorFileSystemForChanges(bool on);
  // Every source's monitor has tried to watch each of its folders: from now on a change
  // anywhere below is seen. (Watches are placed on a worker after the scan; a change
  // in a folder not yet watched is not.)
  bool MonitorsSettled() const;
  // The portable devices the source list shows and scans (libmtp's unless a test gives
  // others); the list is built again with them.
  void UsePortableDevices(std::shared_ptr<TPortableDeviceBackend> devices);
  bool MonitorFileSystemForChanges = true;

 signals:
  // After live changes were applied: totals recomputed, views repainted.
  void LiveChangesApplied();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // --- layout (main_window_layout.cpp) ---------------------------------------------
  void BuildLayout();
  QWidget* BuildWarningBar();
  QWidget* BuildUpdateBar();
  QWidget* BuildTopPanel();
  QWidget* BuildFilterBar();
  QWidget* BuildTreePage();
  QWidget* BuildFilePage();
  QWidget* BuildAboutPage();
  void ApplyViewFont();
  void UpdateStatusPanelWidths();
  void UpdateWarningPanel();

  // --- actions (main_window_actions.cpp) -------------------------------------------
  void CreateActions();
  void BuildMenus();
  QAction* Action(const char* name) const;
  void ConnectActions();
  void actDisplayUnitExecute();
  void actShowFileTypesExecute();
  void actShowTreemapExecute();
  void actFilterScanResultsExecute();
  void actApplyFilterExecute();
  void actNewInstanceExecute();
  void actRestartAsAdminExecute();
  void actRunAsAdminExecute();
  // Whether NTFS drives this process cannot open are read through the helper.
  bool ReadsThroughHelper() const;
  void actSelectSourceExecute(int kind);
  void actLanguageExecute();
  void actTweaksExecute();
  // The Tweaks dialog's options as the window holds them, and taking new ones in: stored
  // and shown at once (the tree's texts are said again without rebuilding it).
  TTweaks CurrentTweaks() const;
  void ApplyTweaks(const TTweaks& tweaks);
  void UpdateFilterButton();
  void UpdateTreemapActions();

  // --- scan (main_window_scan.cpp) -------------------------------------------------
  void BuildSourceList();
  void RefreshDrives();
  void timNewDriveTimer();
  void cbDriveSelect(int index);
  void SelectSourceQuietly(int index);
  void actScanExecute(TScanSender sender);
  void StartScan(TScanRequest request);
  void StartMultipleScan();
  void timScanTimer();
  void FinishScan();
  void EndScan();
  void ProcessCommandLine();
  void ShowMessage(const QString& text, int icon);
  TScanFilter CurrentFilter() const;
  bool FilterBarChecked() const;
  const TSourceItem* SelectedSource() const;

  // --- tasks (main_window_tasks.cpp) -----------------------------------------------
  using TTaskProgressText = std::function<QString(const TTaskProgress&)>;
  using TTaskEnded = std::function<void(const TBackgroundTask&)>;
  // Runs `work` in the background with `status` shown, its progress in the scan's
  // place (`progressText` for the status line), Cancel and Escape stopping it; `ended`
  // is called on the window's thread once it has ended, however it did.
  void StartTask(const QString& status, TBackgroundTask::TWork work, TTaskProgressText progressText,
                 TTaskEnded ended);
  void timTaskTimer();
  // The top panel between scanning or working (Cancel shown) and idle (Scan shown).
  void ShowBusy(bool busy);
  void UpdateTaskActions();
  // Whether `fileName` may be written: true when it does not exist or the user said Yes.
  bool AskToReplace(const std::string& fileName);
  void actExportExecute();
  void actDumpMftExecute();
  void DumpMftTo(const TVolumeDump& dump, const std::string& fileName);

  // --- views (main_window_views.cpp) -----------------------------------------------
  void ConnectTreeView();
  void vstHeaderClick(int column);
  void UpdateSortIndicator();
  void vstSelectionChanged();
  void UpdateTreeSelectionStatus();
  void actSelectParentExecute();
  void actReselectChildExecute();
  void actResetTreeExpansionExecute();
  void actExpandAllExecute();
  // After the results were loaded or filtered anew: the colours follow the file types,
  // and a single source shows its root opened.
  void ResultsReloaded();
  // Remakes the results by `remakeResults` (a new tree) with every view following and
  // keeping what the user looks at: expansion, selection and, when asked, the zoom.
  void RemakeViews(const std::function<void()>& remakeResults, bool keepZoom);
  // What a rescan of the same source puts back: the expanded rows, the selection and
  // the focused row, each as a full path and whether it names a file-group node.
  struct TViewPath {
    std::u16string Path;
    bool FileGroup = false;
  };
  struct TViewState {
    std::u16string FirstTopLevel;
    std::vector<TViewPath> Expanded;
    std::vector<TViewPath> Selected;
    std::optional<TViewPath> Current;
    std::optional<TViewPath> ZoomRoot;  // the treemap's zoom
  };
  TViewState SaveViewState();
  TViewPath PathOf(TNodeId node) const;
  TNodeId FindViewPath(const TViewPath& path);
  void RestoreViewState(const TViewState& state);
  std::optional<std::u16string> RootCaption(const TNTFS_FILES* store) const;

  // --- live changes (main_window_monitor.cpp) ---------------------------------------
  void StartMonitors();
  void StopMonitors();
  void ShowAddedEntries();
  void DeliverMonitorChanges(uint64_t generation);
  void MonitorChange(size_t slot, const TFolderItemInfo& item);
  void MonitorTrouble(const TMonitorNotice& notice);
  void timRefreshTreeTimer();

  // --- acting on files (main_window_files.cpp) -------------------------------------
 public:
  // The selection of the active view (the tree view on its page, the file view
  // otherwise) as file actions see it.
  std::unique_ptr<TSelectionSource> ActiveSelection();
  // Deletes the selection of the active view: to the trash, or for good.
  void DeleteSelected(bool toTrash);
  // The right-click menu for the active view's selection, at a point on the screen
  // (the views and the treemap call it).
  void ShowContextMenu(const QPoint& globalPos);

 private:
  void ConnectFileActions();
  void vstDblClick();
  void vstFilesDblClick();
  void UpdateFileActions();
  std::vector<TNodeId> SelectedTreeNodes() const;
  std::vector<TSelectedPath> SelectedPaths(TSelectedPathsOptions options);
  // Asks a Yes/No question beside the window and runs `onYes` when Yes is pressed.
  void Ask(const QString& text, std::function<void()> onYes);
  void actOpenExecute();
  void actExplorerHereExecute();
  void actCommandPromptHereExecute();
  void actCopyPathExecute();
  void actCopyExecute(bool cut);
  void actPropertiesExecute();
  // The scanned folder of the store an entry belongs to, as bytes; empty when the
  // store is a listing (CSV, dump, device) whose paths are not files of this machine.
  std::string DeletableRoot(const TNTFS_FILES* store) const;
  void TrashPaths(std::vector<std::pair<std::string, std::string>> items);
  void RemovePathsForGood(std::vector<std::pair<std::string, std::string>> items);

  // --- context menu, drag and drop, preview, desktop (main_window_menu.cpp) --------
  void ConnectMenuAndDragDrop();
  void vstContextMenu(const QPoint& pos);
  void OpenInNewInstance();
  void QuickPreviewSelected();
  QMimeData* vstDragData();
  void DoDragDropFilename(const QString& file);
  void timDoDragDropTimer();
  void UpdateDesktopIntegration(bool report);
  QTimer timDoDragDrop;
  TSourceKind FDropKind = DT_FOLDER;
  QString DragDropFilename;
  // --- the treemap (main_window_treemap.cpp) --------------------------------------
  void ConnectTreemap();
  // RedrawTreemap: the on-screen drawing with the options of the menu; without `force`
  // a picture of the same size stays.
  void RedrawTreemap(bool force = true);
  void TreemapClick(TNodeId node, Qt::KeyboardModifiers modifiers);
  void TreemapDoubleClick(TNodeId node);
  void TreemapContextMenu(TNodeId node, const QPoint& globalPos);
  void actZoomExecute();
  void actUnzoomExecute();
  // The zoom root: the node, or kNoNode for none. The only source's root is no zoom.
  void SetTreemapRoot(TNodeId node);
  TNodeId TreemapRoot() const;
  // The first selected entry as a folder: a file stands for its folder.
  TNodeId FirstSelectedFolder() const;
  QMenu* puTreeOptions = nullptr;
  // The two dialogs (main_window_treemap_dialogs.cpp).
  struct TTreemapFileChoice {
    int Width = 1920;
    int Height = 1080;
    bool Grayscale = false;
    bool FreeSpace = false;
  };
  void actSetColorsExecute();
  void actExportTreemapExecute();
  void AskTreemapImageFile(const TTreemapFileChoice& choice);
  void WriteTreemapImageFile(const QString& file, const TTreemapFileChoice& choice);
  QString FLastTreemapFolder;

  // --- file view and file types (main_window_fileview.cpp) ------------------------------
  void ConnectFileView();
  void FileViewBusy(bool busy);
  void FileViewProgress(const QString& text, int percent);
  void actExportVisibleExecute();
  void actExportFileTypesExecute();
  void WriteFileTypesExport(const QString& file);
  // "Select" on a file type: every file of that extension in the tree view.
  void SelectExtensionInTree(const std::u16string& extension);
  // The clipboard text of the tree view: the selected rows or the first source's tree.
  std::u16string TreeClipboardText();

  // --- the update check (main_window_update.cpp) ----------------------------------
  // Asks the update service when the option is on and today's check is still due, or
  // whenever `force`; `interactive` shows the outcome even when there is no update.
  void CheckForUpdates(bool force, bool interactive);
  void UpdateAnswered(const std::string& body, bool interactive);
  void TranslateUpdateBar();
  TUpdateChecker* FUpdateChecker = nullptr;
  std::string FUpdateVersion;  // the newer version found; empty while none
  QFrame* panUpdateAvailable = nullptr;
  QLabel* lblUpdateAvailable = nullptr;
  QPushButton* btnViewUpdate = nullptr;
  QPushButton* btnDismiss = nullptr;

  // --- administrator overrides (main_window_overrides.cpp) ---------------------------
  // Whether a main-section key is locked by the administrator for this user.
  bool IsLockedOption(std::string_view key) const;
  // Disables the options whose keys are locked: when the window shows and after scans.
  void ApplyReadOnlyOverrides();
  // At the end of every save: the override file follows an administrator's settings.
  void SaveAdminSettings();
  QProcess* FOverrideHelper = nullptr;  // the privileged write-back in progress
  bool FOverrideHelperAgain = false;    // settings changed while it ran
  bool FOverrideHelperDeclined = false; // the user declined it: not asked again

  // --- settings (main_window.cpp) --------------------------------------------------
  void RestoreSettings();
  void SaveLayoutSettings();
  void ReadOptions();
  void ChangeFontHeight(int delta);
  void DpiChanged();
  // SetupQuorvelTheme for the window: -1 the stored "uitheme", 0-2 that one (a preview).
  void ApplyTheme(int forceTheme = -1);
  void ApplyViewOptions();

  // Start-up.
  TStartup FStartup;
  TCommandLine FCommandLine;
  TConfigContext FConfigContext;
  std::unique_ptr<TIniFile> FConfig;
  bool FSettingsRestored = false;
  bool FStartRoutineRun = false;
  bool FScreenWatched = false;

  // Results and the scan.
  TScanResults FResults;
  TScanOrchestrator FScan;
  TSourceList FSources;
  std::shared_ptr<TPortableDeviceBackend> FPortableDevices;
  TValueFormat FFormat;
  TTreemapColors FColors;
  bool FScanInProgress = false;
  bool FReadThroughHelper = false;  // chosen in the administrator bar
  bool FClosing = false;
  QTimer timScan;
  QTimer timStartActivate;
  QTimer timNewDrive;  // a drive came or went: the list is built again a moment later
  TBackgroundTask FTask;  // an export or a dump; waited for when the window goes
  QTimer timTask;
  TTaskProgressText FTaskProgressText;
  TTaskEnded FTaskEnded;
  bool FMonitorChangesWait = false;  // changes arrived while a task ran
  TMountTableWatch FMountWatch;
  TUsbDeviceWatch FUsbWatch;  // phones and cameras mount nothing
  std::u16string CurrentDrive;
  std::u16string FDeviceFolder;  // chosen last in the device browser; F5 scans it again
  std::u16string FCommandTarget;        // the first plain argument, resolved
  std::vector<TScanSource> FCommandSources;  // several targets on the command line
  std::unique_ptr<TViewState> FRememberedView;
  TScanFilter FLastFilter;  // the filter of the scan shown
  bool FChangingSourceList = false;
  QString FReadyText;  // the idle status text in the language shown
  TfrmSelectMultiple* FSelectMultiple = nullptr;  // lives with the window: keeps its check marks
  std::vector<TScanSource> FMultipleSources;       // what Select Multiple's OK chose; F5 repeats it

  // Live changes: one slot per source (empty where it is not watched), the entries
  // marked since the last refresh, and the refresh a moment after the last change.
  std::vector<std::unique_ptr<TFolderMon>> Monitors;
  std::vector<TNodeId> DeletedNodesList;
  QTimer timRefreshTree;
  int FRefreshTag = 0;
  bool FLiveEntriesAdded = false;  // the next refresh rebuilds the tree
  uint64_t FMonitorGeneration = 0;  // calls posted by monitors stopped since are dropped
  TScanFilter FShownFilter;  // the filter the shown totals were made with

  // Progress throttling.
  int FShownPercent = -1;
  QElapsedTimer LastProgressUpdate;
  QElapsedTimer LastProgressCaptionUpdate;

  // Options.
  int TreeFontHeight = 12;
  int TreeRowHeight = 20;
  int FWheelRest = 0;  // Ctrl+wheel turned short of a notch
  bool FDark = false;
  bool FFullScanNtfsIfPossible = false;
  bool FShowMaxModifiedDate = true;
  int FFileNodeMinGroupSize = 4;
  bool FAltRowColors = false;
  bool FEnableDragDrop = true;
  bool FEnableDoubleClickOpen = true;
  bool FApplyNewAndChangedFiles = false;
  bool FHorizontalLines = false;
  bool FGradientEnabled = true;

  // Tree navigation.
  TNodeId LastChildNode = kNoNode;
  bool FNavigating = false;

  // Widgets.
  std::map<std::string, QAction*> FActions;
  QActionGroup* FDisplayGroup = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuOptions = nullptr;
  QAction* actLanguageMenu = nullptr;
  QFrame* panWarning = nullptr;
  QLabel* lblWarning = nullptr;
  QLabel* imgWarning = nullptr;
  QCheckBox* cbDontShowWarning = nullptr;
  QPushButton* btnRestart = nullptr;
  QFrame* panTop = nullptr;
  QLabel* lblSelect = nullptr;
  QComboBox* cbDrive = nullptr;
  QPushButton* btnScan = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* lblStatus = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QToolButton* sbFilter = nullptr;
  QLabel* lblSelection = nullptr;
  QLabel* lblDrive = nullptr;
  QLabel* lblDriveSerial = nullptr;
  QLabel* lblTotal_Space = nullptr;
  QLabel* lblSpace_Used = nullptr;
  QLabel* lblSpace_Free = nullptr;
  QLabel* lblReserved_Space = nullptr;
  QLabel* lblTotalSpace = nullptr;
  QLabel* lblSpaceUsed = nullptr;
  QLabel* lblSpaceFree = nullptr;
  QLabel* lblSpaceUsedPerc = nullptr;
  QLabel* lblSpaceFreePerc = nullptr;
  QLabel* lblReservedSpace = nullptr;
  QLabel* lblQuorvel = nullptr;
  QFrame* panFilter = nullptr;
  QLabel* lblFilterInclude = nullptr;
  QLabel* lblFilterExclude = nullptr;
  TFilterEdit* edFilterInclude = nullptr;
  TFilterEdit* edFilterExclude = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnApply = nullptr;
  QRadioButton* rbMatchFilenameFilter = nullptr;
  QRadioButton* rbMatchPathFilter = nullptr;
  QTabWidget* pcMain = nullptr;
  QWidget* tsTree = nullptr;
  QWidget* tsFiles = nullptr;
  QWidget* tsAbout = nullptr;
  QSplitter* splTreemap = nullptr;
  QSplitter* splExt = nullptr;
  QTreeView* vst = nullptr;
  QWidget* FTreeViewport = nullptr;  // compared only: its events may come while it goes
  TResultTreeModel* FTreeModel = nullptr;
  TTreeViewDelegate* FTreeDelegate = nullptr;
  QWidget* panExt = nullptr;
  TFileTypesPanel* FFileTypes = nullptr;
  TTreemapPanel* panTreemap = nullptr;
  QLabel* sbTreeSelection = nullptr;
  QLabel* sbTreePath = nullptr;
  TFileViewPage* FFileView = nullptr;
  TFileAssociationDetails* fass = nullptr;  // type names and icons, shared by the views
  QString FStatusBeforeFileView;            // lblStatus while a duplicate search shows its own
  QLabel* lblAboutText = nullptr;
};
