// The "File View" page: the largest files of every source in one flat list, searched
// with the filter language, limited to a number of rows, optionally with folders and
// with duplicate groups (a row's other copies as its children).
//
// A list build runs in steps from a zero-interval timer (never a nested event loop):
// first the duplicate search when the chosen mode has not run on these results, then
// the largest-files query. Meanwhile the page counts as busy (the window disables its
// Scan action through OnBusyChanged); a change of the search options restarts the
// 500 ms debounce timer, which cancels a running build and starts a new one after it.
//
// Whoever replaces or re-totals the results calls ClearResults first, and ResultsLoaded
// afterwards. Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/scan_results.h"
#include "export/value_format.h"
#include "query/duplicate_content.h"
#include "query/duplicates.h"
#include "query/filter_types.h"
#include "query/largest_files.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;
class TFileAssociationDetails;
class TFileListModel;
class TFileViewDelegate;
class TFilterEdit;
class TIniFile;
struct TConfigContext;

// A row of the file view's selection: its record and the store it belongs to.
struct TSelectedRecord {
  const TNTFS_FILES* Store;
  PMFT_RECORD Record;
};

class TFileViewPage : public QWidget {
 public:
  TFileViewPage(TScanResults& results, const TValueFormat& format, TFileAssociationDetails& fass,
                QWidget* parent = nullptr);
  ~TFileViewPage() override;

  // --- life cycle of the results ---------------------------------------------------
  // Before the results are replaced, filtered or re-totalled: stops a build, empties the
  // list and forgets it was built.
  void ClearResults();
  // After new results: builds the list at once when the page is showing.
  void ResultsLoaded();
  // The page became the current tab: builds the list if needed, focuses the search box.
  void PageShown();

  // --- what other parts of the window use --------------------------------------------
  QTreeView* View() const { return vstFiles; }
  std::vector<TSelectedRecord> SelectedRecords() const;
  std::vector<std::u16string> SelectedPaths() const;
  // Every row of the list (not the copies below a duplicate), in the order shown.
  std::vector<TSelectedRecord> ListedRecords() const;
  // The clipboard text of the view: the selected rows, or every visible row.
  std::u16string ClipboardText() const;
  bool Busy() const { return FBusy; }
  // Reads the members of the duplicate groups shown and splits each group into the sets
  // whose contents are equal; in the background, with progress, cancelled by Cancel.
  void VerifyDuplicates();
  bool Built() const { return Got100Files; }
  // Stops a build or a duplicate search (the window's Cancel button).
  void Cancel() { CancelGet100 = true; }
  void ApplyTranslatedCaptions();
  void TextsChanged();  // display unit or decimals changed
  void SetAppearance(bool dark, bool alternateRows, int rowHeight, const QFont& font);
  void RestoreSettings(const TIniFile& ini, const TConfigContext& context);
  void SaveSettings(TIniFile& ini) const;

  // Called when a build starts (true) and ends (false).
  std::function<void(bool)> OnBusyChanged;
  // A status line while a duplicate search runs (empty: back to the window's own), and
  // its progress in percent.
  std::function<void(const QString&, int)> OnProgress;
  // An option or a history changed: the window saves its settings.
  std::function<void()> OnSettingsChanged;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void OptionChanged(bool saveSettings);
  void DupModeChanged();
  void timFilterTimer();
  void LoadFileList();
  void StartQuery();
  void StepBuild();
  void FinishBuild();
  void UpdateDuplicateColumns();
  void UpdateFilesStatus();
  void UpdateFilesSelectionStatus();
  void HeaderClicked(int column);
  void ParseSearch();
  void PollContentCheck();
  void SetBusy(bool busy);
  TDupMode DupMode() const;

  TScanResults& FResults;
  const TValueFormat& FFormat;
  TFileAssociationDetails& FFass;

  // The parsed search text and what the highlighting looks for.
  TFilters_AND filters;
  bool FWholePath = false;
  std::vector<std::u16string> FHighlightTerms;

  // The build in progress.
  std::unique_ptr<TDuplicateSearch> FDupSearch;
  std::unique_ptr<TLargestFilesQuery> FQuery;
  std::unique_ptr<TContentCheck> FContentCheck;
  QTimer timContentCheck;
  // Members a content check could not read: they stay in their groups, marked "?".
  std::unordered_set<const TMFT_RECORD*> FUnreadable;
  bool FBusy = false;          // Get100Busy
  bool CancelGet100 = false;
  bool Got100Files = false;
  bool FRestoring = false;
  QTimer timFilter;
  QTimer timStep;
  int FShownPercent = 0;

  int TotFilesNum = 0;
  uint64_t TotFilesSize = 0;
  uint64_t TotFilesAlloc = 0;
  int FSortColumn = 5;
  bool FSortAscending = false;

  QRadioButton* rbMatchFilename = nullptr;
  QRadioButton* rbMatchPath = nullptr;
  QLabel* lblMaxFiles = nullptr;
  QComboBox* cbMaxFiles = nullptr;
  QCheckBox* cbShowFolders = nullptr;
  QLabel* lblDups = nullptr;
  QComboBox* cbDups = nullptr;
  QCheckBox* cbDupsOnly = nullptr;
  TFilterEdit* edFileSearch = nullptr;
  QPushButton* btnFileSearchClear = nullptr;
  QPushButton* btnVerifyDups = nullptr;
  QAction* actVerifyDuplicates = nullptr;
  QTreeView* vstFiles = nullptr;
  TFileListModel* FModel = nullptr;
  TFileViewDelegate* FDelegate = nullptr;
  QLabel* sbFilesSelection = nullptr;
  QLabel* sbFilesPath = nullptr;
  QLabel* sbFilesTotals = nullptr;
};
