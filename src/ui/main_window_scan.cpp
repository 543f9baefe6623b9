// The window's side of scanning: the source list, the scan request, the poll timer
// that follows the scan and shows its progress, taking the finished scan in, and the
// labels that show the selection's space figures.
//
// Order matters for what is freed when: the new scan's stores are made first (a
// request that is refused leaves the old results in place), then the old results are
// cleared with the views reset around it, then the threads start. Until they have
// finished, the new stores belong to the orchestrator alone; F5 or a second request
// meanwhile is ignored, and closing the window cancels and waits.
#include <QAction>
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "app/device_sources.h"
#include "app/command_target.h"
#include "app/debugutils.h"
#include "app/drive_utils.h"
#include "base/name_codec.h"
#include "query/filter_results.h"
#include "ui/device_folder_dialog.h"
#include "ui/file_dialog.h"
#include "ui/file_types_panel.h"
#include "ui/file_view_page.h"
#include "ui/filter_edit.h"
#include "ui/folder_picker.h"
#include "ui/message_box.h"
#include "ui/select_multiple_dialog.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

namespace {

constexpr int kPollMs = 50;

bool IsFolderKind(TSourceKind kind) {
  return kind == DT_FOLDER || kind == DT_USERFOLDER || kind == DT_MTPDEVICE || kind == DT_DEVICEFOLDER;
}

QString Count(uint64_t n) { return QStr(FormatCount(n)); }

}  // namespace

// --- the source list ------------------------------------------------------------------

void TfrmQuorvelMain::BuildSourceList() {
  LogLine("Get Drives");
  FSources = GetDrives(FConfig.get(), [this](uint64_t bytes) { return FFormat.FormatSize(bytes); });
  AddDeviceSources(FSources, DeviceSourceItems(FPortableDevices));
  FChangingSourceList = true;
  cbDrive->clear();
  for (const TSourceItem& item : FSources.Items) cbDrive->addItem(QStr(item.Text), static_cast<int>(item.Kind));
  cbDrive->setCurrentIndex(FSources.DefaultIndex);
  FChangingSourceList = false;
  Action("actSelectDeviceFolder")->setEnabled(FSources.IndexOfKind(DT_DEVICEFOLDER) >= 0);
}

void TfrmQuorvelMain::UsePortableDevices(std::shared_ptr<TPortableDeviceBackend> devices) {
  FPortableDevices = std::move(devices);
  RefreshDrives();
}

void TfrmQuorvelMain::RefreshDrives() {
  const TSourceItem* selected = SelectedSource();
  if (!selected) {
    BuildSourceList();
    return;
  }
  // The same entry again, found by what it stands for (its text changes with the
  // language, a drive's also with its label); none when it is gone.
  const TSourceKind kind = selected->Kind;
  const std::u16string path = selected->Path;
  BuildSourceList();
  int keep = -1;
  for (size_t i = 0; i < FSources.Items.size() && keep < 0; ++i)
    if (FSources.Items[i].Kind == kind && FSources.Items[i].Path == path) keep = static_cast<int>(i);
  SelectSourceQuietly(keep);
}

void TfrmQuorvelMain::timNewDriveTimer() {
  // The drives that were there, to tell the new one.
  std::vector<std::u16string> known;
  for (const TSourceItem& item : FSources.Items)
    if (IsDriveKind(item.Kind)) known.push_back(item.Path);
  const bool hadSelection = SelectedSource() != nullptr;
  RefreshDrives();
  if (!hadSelection) {
    for (size_t i = 0; i < FSources.Items.size(); ++i) {
      const TSourceItem& item = FSources.Items[i];
      if (IsDriveKind(item.Kind) && std::find(known.begin(), known.end(), item.Path) == known.end()) {
        SelectSourceQuietly(static_cast<int>(i));
        break;
      }
    }
  }
  UpdateWarningPanel();
  // The shown source went away with its drive: nothing is shown any more. A task still
  // reads those stores: look again once it has ended.
  if (!SelectedSource() && !FResults.Empty()) {
    if (FTask.Running()) timNewDrive.start();
    else if (!FScanInProgress) ClearResults();
  }
  UpdateSelectionInfo();
}

const TSourceItem* TfrmQuorvelMain::SelectedSource() const {
  const int i = cbDrive->currentIndex();
  if (i < 0 || static_cast<size_t>(i) >= FSources.Items.size()) return nullptr;
  return &FSources.Items[static_cast<size_t>(i)];
}

void TfrmQuorvelMain::SelectSourceQuietly(int index) {
  FChangingSourceList = true;
  cbDrive->setCurrentIndex(index);
  FChangingSourceList = false;
}

void TfrmQuorvelMain::cbDriveSelect(int index) {
  if (FChangingSourceList || index < 0 || Busy()) return;
  const TSourceItem& item = FSources.Items[static_cast<size_t>(index)];
  // The entries that ask for something (a folder, a file, several sources) go at once;
  // drives do when "Auto scan after making selection" is checked.
  if (item.Kind == DT_FOLDER || item.Text.starts_with(u"<") || Action("actAutoScan")->isChecked())
    btnScan->click();
}

// --- the request ------------------------------------------------------------------------

bool TfrmQuorvelMain::FilterBarChecked() const { return Action("actFilterScanResults")->isChecked(); }

TScanFilter TfrmQuorvelMain::CurrentFilter() const {
  return {U16(edFilterInclude->currentText()), U16(edFilterExclude->currentText()), rbMatchPathFilter->isChecked()};
}

void TfrmQuorvelMain::actScanExecute(TScanSender sender) {
  if (Busy()) return;  // the running scan or task keeps its stores
  const TSourceItem* item = SelectedSource();
  if (!item) return;
  LogLine(u"actScanExecute " + item->Text);
  FRememberedView = std::make_unique<TViewState>(SaveViewState());
  const TSourceKind kind = item->Kind;

  if (IsDriveKind(kind)) {
    StartScan(TScanRequest::Of(kind, item->Path));
    return;
  }
  if (kind == DT_USERFOLDER || kind == DT_MTPDEVICE) {
    StartScan(TScanRequest::Of(kind, item->Path.empty() ? item->Text : item->Path));
    return;
  }
  if (kind == DT_FOLDER) {
    if (sender != TScanSender::ScanButton && !CurrentDrive.empty()) {
      StartScan(TScanRequest::Of(DT_FOLDER, CurrentDrive));
      return;
    }
    PickFolder(this, QStr(CurrentDrive), [this](const QString& folder) {
      if (!Busy()) StartScan(TScanRequest::Of(DT_FOLDER, U16(folder)));
    });
    return;
  }
  if (kind == DT_DEVICEFOLDER) {
    // F5 scans the device folder chosen last again; the Scan button asks.
    if (sender != TScanSender::ScanButton && !FDeviceFolder.empty()) {
      StartScan(TScanRequest::Of(DT_MTPDEVICE, FDeviceFolder));
      return;
    }
    PickDeviceFolder(this, FPortableDevices, [this](const QString& folder) {
      FDeviceFolder = U16(folder);
      if (!Busy()) StartScan(TScanRequest::Of(DT_MTPDEVICE, FDeviceFolder));
    });
    return;
  }
  if (kind == DT_MFTFILE || kind == DT_CSVFILE) {
    const bool mft = kind == DT_MFTFILE;
    auto* dialog = NewFileDialog(this);
    dialog->setObjectName(mft ? QStringLiteral("dlgOpenMft") : QStringLiteral("dlgOpenCsv"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(mft ? QStringList{Tr(u"MFT 转储") + QStringLiteral(" (*.mft *.MFT)"),
                                             Tr(u"所有文件") + QStringLiteral(" (*)")}
                               : QStringList{QStringLiteral(".CSV/.TSV (*.csv *.CSV *.tsv *.TSV)"),
                                             QStringLiteral(".CSV (*.csv *.CSV)"), QStringLiteral(".TSV (*.tsv *.TSV)")});
    dialog->setDefaultSuffix(mft ? QStringLiteral("MFT") : QStringLiteral("CSV"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this, kind](const QString& file) {
      if (file.isEmpty() || Busy()) return;
      if (!QFileInfo::exists(file)) {
        ShowMessage(Tr(u"文件未找到"), QMessageBox::Critical);
        return;
      }
      StartScan(TScanRequest::Of(kind, U16(file)));
    });
    dialog->open();
    return;
  }
  if (kind == DT_MULTIPLE) {
    // The Scan button (also Alt+F3 and the source list) asks; F5 repeats the last choice.
    if (sender == TScanSender::ScanButton) FSelectMultiple->ShowFor(FSources, FPortableDevices);
    else StartMultipleScan();
  }
}

void TfrmQuorvelMain::StartMultipleScan() {
  if (FMultipleSources.empty()) return;  // nothing checked: nothing to scan
  TScanRequest request;
  request.Sources = FMultipleSources;
  request.Multiple = true;
  StartScan(std::move(request));
}

void TfrmQuorvelMain::StartScan(TScanRequest request) {
  if (Busy()) return;
  // The filter: the bar's when "Filter Scan Results" is checked, else the command line's.
  request.Filter = FilterBarChecked() ? CurrentFilter()
                                      : TScanFilter{FStartup.Settings.Filter, FStartup.Settings.FilterExclude,
                                                    rbMatchPathFilter->isChecked()};
  request.FullScanNtfsIfPossible = FFullScanNtfsIfPossible;
  // The keys held at the start are read once, here, and passed down.
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  request.CtrlHeld = keys & Qt::ControlModifier;
  request.ShiftHeld = keys & Qt::ShiftModifier;
  request.ShowMaxModifiedDate = FShowMaxModifiedDate;
  request.ReadNtfsThroughHelper = ReadsThroughHelper();
  FLastFilter = request.Filter;

  try {
    TScanEnvironment env = TScanEnvironment::OfProcess(FSources);
    env.Devices = FPortableDevices;
    FScan.CreateStores(request, env);
  } catch (const std::exception& e) {
    // Refused before anything was made: what is shown stays.
    ShowMessage(QStr(Translate(NameFromBytes(e.what()))), QMessageBox::Critical);
    return;
  }

  // Before: the window goes into its scanning state and lets go of the old results.
  FScanInProgress = true;
  FShownPercent = -1;
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ShowBusy(true);
  btnCancel->setEnabled(false);  // until the scan has really started
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The new scan is under way: only now do the shown results stop following the disk.
  ClearResults();
  QApplication::restoreOverrideCursor();
  LogLine(std::string("ShowMaxModifiedDate=") + (FShowMaxModifiedDate ? "1" : "0"));
  CurrentDrive = FScan.CurrentDrive();
  UpdateSelectionInfo();
  lblStatus->setText(Tr(u"正在扫描..."));

  FScan.Start();
  btnCancel->setEnabled(true);
  LastProgressUpdate.start();
  LastProgressCaptionUpdate.start();
  timScan.start(kPollMs);
}

// --- during the scan ----------------------------------------------------------------------

void TfrmQuorvelMain::timScanTimer() {
  if (!FScanInProgress) {
    timScan.stop();
    return;
  }
  const TScanPoll poll = FScan.Poll();
  ShowScanProgress(poll.Progress.Percent, poll.Progress.Files, poll.Progress.Folders);
  if (poll.Finished) {
    timScan.stop();
    FinishScan();
  }
}

void TfrmQuorvelMain::ShowScanProgress(int percent, uint64_t files, uint64_t folders) {
  auto text = [&] {
    return Tr(u"正在扫描...") + QStringLiteral(" (") + Tr(u"文件夹") + QStringLiteral(": ") + Count(folders) +
           QStringLiteral("  ") + Tr(u"文件") + QStringLiteral(": ") + Count(files) + QLatin1Char(')');
  };
  // The bar moves when the percentage rises, else at most once a second; the counts
  // change at most ten times a second, and only when their text does.
  if (percent == 100 || percent > FShownPercent || LastProgressUpdate.elapsed() > 1000) {
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
    FShownPercent = percent;
    LastProgressUpdate.restart();
    LastProgressCaptionUpdate.restart();
    lblStatus->setText(text());
  } else if (LastProgressCaptionUpdate.elapsed() > 100) {
    const QString t = text();
    if (t != lblStatus->text()) lblStatus->setText(t);
    LastProgressCaptionUpdate.restart();
  }
}

// --- after the scan ------------------------------------------------------------------------

void TfrmQuorvelMain::FinishScan() {
  TScanOutcome outcome;
  QString failures;
  try {
    outcome = FScan.Finish();
    for (const TScanError& e : outcome.Errors) {
      const QString line = Tr(u"错误") + QStringLiteral(": ") + QStr(Translate(NameFromBytes(e.Message))) +
                           QStringLiteral(" [") + QStr(e.Source) + QLatin1Char(']');
      lblStatus->setText(line);
      failures += (failures.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    const bool cancelled = outcome.Cancelled;
    const double seconds = outcome.ScanSeconds;
    CurrentDrive = outcome.CurrentDrive;
    bool loaded = true;
    const bool anyStore = [&] {
      for (const auto& s : outcome.m)
        if (s) return true;
      return false;
    }();
    if (anyStore) {
      lblStatus->setText(Tr(u"正在加载树..."));
      FTreeModel->BeginReload();
      loaded = FResults.Load(std::move(outcome), {FLastFilter, FResults.Tree.Sort(), nullptr});
      FTreeModel->EndReload();
      if (!loaded) ShowMessage(Tr(u"未找到 MFT 根!"), QMessageBox::Critical);
      ResultsReloaded();
    }
    UpdateSelectionInfo();
    if (anyStore && failures.isEmpty()) {
      ProgressBar1->setValue(100);
      QString done = Tr(u"扫描完成") + QLatin1Char(' ') + QString::number(seconds, 'f', 2) + QLatin1Char(' ') + Tr(u"秒");
      if (cancelled) done += QStringLiteral(" (") + Tr(u"已取消") + QLatin1Char(')');
      lblStatus->setText(done);
    } else if (!failures.isEmpty()) {
      // A source that failed but kept what it read (a device unplugged): the error
      // stays in the status line, not the loading text.
      lblStatus->setText(failures.section(QLatin1Char('\n'), -1));
    }
  } catch (const std::exception& e) {
    failures = Tr(u"错误") + QStringLiteral(": ") + QStr(Translate(NameFromBytes(e.what())));
    lblStatus->setText(failures);
  }
  EndScan();
  if (!failures.isEmpty()) ShowMessage(failures, QMessageBox::Critical);
}

void TfrmQuorvelMain::EndScan() {
  // Whatever happened: the window is idle again.
  FScanInProgress = false;
  ShowBusy(false);
  const bool shown = FResults.Tree.TopLevelCount() > 0;
  for (const char* name : {"actSelectParent", "actResetTreeExpansion", "actExpandAll"}) Action(name)->setEnabled(true);
  for (const char* name : {"actExportVisible", "actExportFileTypes"}) Action(name)->setEnabled(shown);
  UpdateTreemapActions();
  UpdateFileActions();
  LogLine(u"扫描完成");
  if (shown && FRememberedView) RestoreViewState(*FRememberedView);
  FRememberedView.reset();
  if (shown) RedrawTreemap();
  UpdateTreeSelectionStatus();
  FShownFilter = FLastFilter;
  if (shown && !FStartup.Headless) StartMonitors();
  if (shown) FFileView->ResultsLoaded();
  ApplyReadOnlyOverrides();
}

void TfrmQuorvelMain::ClearResults() {
  StopMonitors();
  // The file view lets go of its rows before the records go.
  FFileView->ClearResults();
  FFileTypes->Clear();
  panTreemap->Clear();
  LastChildNode = kNoNode;
  Action("actReselectChild")->setEnabled(false);
  FTreeModel->BeginReload();
  FResults.Clear();
  FTreeModel->EndReload();
  UpdateFileActions();
  UpdateTreemapActions();
  UpdateSelectionInfo();
  UpdateTreeSelectionStatus();
}

void TfrmQuorvelMain::ShowMessage(const QString& text, int icon) {
  if (FStartup.Headless) {
    LogLine(U16(text));
    return;
  }
  ShowMessageBox(this, text, static_cast<QMessageBox::Icon>(icon));
}

// --- the start-up target -----------------------------------------------------------------

void TfrmQuorvelMain::ProcessCommandLine() {
  std::vector<TCommandTarget> targets;
  for (int n = 1;; ++n) {
    const std::string given = FCommandLine.GetPlainParam(n);
    if (given.empty()) break;
    const TCommandTarget t = ResolveCommandTarget(given, FSources);
    if (t.Kind == TTargetKind::None) {
      ShowMessage(QStr(Translate(u"无效的选择 ")) + QString::fromStdString(given), QMessageBox::Warning);
      return;
    }
    targets.push_back(t);
  }
  if (targets.empty()) return;
  // The entry the target stands for; several targets are several sources.
  const TCommandTarget& first = targets.front();
  int item = targets.size() > 1 ? FSources.IndexOfKind(DT_MULTIPLE) : first.SourceIndex;
  if (item < 0 && targets.size() == 1)
    item = FSources.IndexOfKind(first.Kind == TTargetKind::MftFile   ? DT_MFTFILE
                                : first.Kind == TTargetKind::CsvFile ? DT_CSVFILE
                                                                     : DT_FOLDER);
  if (item >= 0) SelectSourceQuietly(item);
  TScanRequest request;
  for (const TCommandTarget& t : targets) request.Sources.push_back({t.ScanKind, NameFromBytes(t.Path)});
  FRememberedView.reset();
  StartScan(std::move(request));
}

// --- the labels ----------------------------------------------------------------------------

void TfrmQuorvelMain::UpdateSelectionInfo() {
  const TSourceItem* item = SelectedSource();
  auto na = [](QLabel* l) { l->setText(QStringLiteral("n/a")); };
  if (!item) {
    panTreemap->Clear();
    lblDrive->setText(QStringLiteral("n/a"));
    lblDriveSerial->clear();
    for (QLabel* l : {lblTotalSpace, lblSpaceUsed, lblSpaceFree, lblReservedSpace}) na(l);
    lblSpaceUsedPerc->clear();
    lblSpaceFreePerc->clear();
    setWindowTitle(QStringLiteral("Quorvel"));
    return;
  }
  std::vector<TDiskSizeInfo> ds = FResults.ds;
  if (ds.empty() && IsDriveKind(item->Kind)) {
    TDiskSizeInfo info;
    GetDiskSizeInfo(item->Path, info);
    info.itempath = item->Path;
    ds.push_back(info);
  }
  uint64_t total = 0, free = 0, used = 0, reserved = 0;
  bool known = true;
  QString text;
  for (const TDiskSizeInfo& r : ds) {
    used += r.usedspace;
    text += QLatin1Char('[') + QStr(r.itempath) + QStringLiteral("] ");
    if (r.hastotalandfreespace) {
      total += r.totalspace;
      free += r.freespace;
      reserved += r.reservedspace;
    } else {
      known = false;
    }
  }
  text = text.trimmed();
  if (text.isEmpty() || text == QStringLiteral("[]")) text = QLatin1Char('[') + lblDriveSerial->text() + QLatin1Char(']');
  lblDriveSerial->setText(text);
  setWindowTitle(text + QStringLiteral(" - Quorvel"));

  auto percent = [&](uint64_t part) {
    return QLatin1Char('(') + QStr(FormatNumber(static_cast<double>(part) / static_cast<double>(total) * 100.0,
                                                FFormat.TreeDecimals, FFormat.FS())) +
           QStringLiteral("%)");
  };
  if (known && !ds.empty()) {
    used = total >= free ? total - free : 0;
    lblTotalSpace->setText(QStr(FFormat.FormatSize(total)));
    lblSpaceUsed->setText(QStr(FFormat.FormatSize(used)));
    lblSpaceFree->setText(QStr(FFormat.FormatSize(free)));
    if (total > 0) {
      lblSpaceUsedPerc->setText(percent(used));
      lblSpaceFreePerc->setText(percent(free));
      if (reserved > 0) lblReservedSpace->setText(QStr(FFormat.FormatSize(reserved)));
      else na(lblReservedSpace);
    } else {
      na(lblSpaceUsedPerc);
      na(lblSpaceFreePerc);
      na(lblReservedSpace);
    }
  } else {
    na(lblTotalSpace);
    na(lblSpaceFree);
    na(lblReservedSpace);
    if (ds.empty()) na(lblSpaceUsed);
    else lblSpaceUsed->setText(QStr(FFormat.FormatSize(used)));
    lblSpaceUsedPerc->clear();
    lblSpaceFreePerc->clear();
  }

  // What the selection is, by the kind of the item chosen.
  const TSourceKind kind = item->Kind;
  if (IsFolderKind(kind)) {
    lblDriveSerial->setText(QStr(CurrentDrive));
    lblDrive->setText(Tr(u"<文件夹>"));
  } else if (kind == DT_MFTFILE || (kind == DT_CSVFILE && !(FResults.ds.size() && FResults.ds[0].hastotalandfreespace))) {
    lblDriveSerial->setText(QStr(CurrentDrive));
    lblDrive->setText(QLatin1Char('<') + Tr(kind == DT_MFTFILE ? u"MFT 文件" : u"CSV 文件") + QLatin1Char('>'));
    na(lblTotalSpace);
    na(lblSpaceFree);
    lblSpaceUsedPerc->clear();
    lblSpaceFreePerc->clear();
    const TNodeId top = FResults.Tree.TopLevelCount() ? FResults.Tree.Child(kInvisibleRoot, 0) : kNoNode;
    if (top != kNoNode && FResults.Tree.Data(top).Record)
      lblSpaceUsed->setText(QStr(FFormat.FormatSize(FResults.Tree.Data(top).Record->SubFoldersTotSizeAlloc())));
    else
      na(lblSpaceUsed);
  } else if (kind == DT_MULTIPLE) {
    lblDrive->setText(QLatin1Char('<') + Tr(u"多个") + QLatin1Char('>'));
  } else if (IsDriveKind(kind)) {
    lblDrive->setText(QLatin1Char('[') + QStr(item->Path) + QLatin1Char(']'));
    const size_t close = item->Text.find(u"] ");
    lblDriveSerial->setText(close == std::u16string::npos ? QString() : QStr(item->Text.substr(close + 2)).trimmed());
  }
}
