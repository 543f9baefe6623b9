// Long work of the window besides the scan: the CSV export and the MFT dump. Each runs
// as a background task that the window polls from a timer, showing its progress where
// the scan's is shown; Cancel and Escape stop it, and what it was writing is dropped.
// While a task runs the shown stores stay as they are: no scan starts and no filter is
// applied until it has ended.
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTreeView>
#include <ctime>
#include <memory>

#include "app/csv_export_job.h"
#include "app/debugutils.h"
#include "app/headless_exports.h"
#include "app/volume_dump.h"
#include "base/name_codec.h"
#include "export/csv_export.h"
#include "platform/user_folders.h"
#include "ui/export_options_dialog.h"
#include "ui/file_dialog.h"
#include "ui/file_view_page.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/ui_text.h"

namespace {

// The task timer reads progress ten times a second, half as often as the scan's poll.
constexpr int kTaskPollMs = 100;

// Gives the local time broken into fields; the export dialog's default file name is built from it.
std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

// Divides by 1048576 and keeps one decimal in the locale's notation, so 5242880 bytes gives "5.0"
// (or "5,0" where a comma is the decimal sign).
QString Megabytes(uint64_t bytes) { return QLocale().toString(static_cast<double>(bytes) / 1048576.0, 'f', 1); }

}  // namespace

// Every entry point that would start a scan or a task, or read the shown stores, checks this
// first; a scan and a task therefore never run together.
bool TfrmQuorvelMain::Busy() const { return FScanInProgress || FTask.Running(); }

// The callbacks are stored before the worker starts, so the first poll already finds the progress
// text to show.
void TfrmQuorvelMain::StartTask(const QString& status, TBackgroundTask::TWork work, TTaskProgressText progressText,
                                TTaskEnded ended) {
  FTaskProgressText = std::move(progressText);
  FTaskEnded = std::move(ended);
  // With -1, the first poll's 0% counts as a rise, so the bar and the status text are set at once.
  FShownPercent = -1;
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  lblStatus->setText(status);
  ShowBusy(true);
  LastProgressUpdate.start();
  FTask.Start(std::move(work));
  timTask.start(kTaskPollMs);
}

void TfrmQuorvelMain::timTaskTimer() {
  const TTaskProgress p = FTask.Progress();
  // As for the scan: the bar moves when the percentage rises, else once a second.
  if (p.Percent > FShownPercent || LastProgressUpdate.elapsed() > 1000) {
    FShownPercent = p.Percent;
    LastProgressUpdate.restart();
    ProgressBar1->setValue(p.Percent);
    if (FTaskProgressText) lblStatus->setText(FTaskProgressText(p));
  }
  if (!FTask.Finished()) return;
  timTask.stop();
  // The worker is joined before the ended callback reads the task's result or error.
  FTask.Wait();
  ShowBusy(false);
  // Both callbacks are taken out and cleared before the call, so a callback that starts another
  // task keeps that task's callbacks; clearing them afterwards would wipe the new ones.
  TTaskEnded ended = std::move(FTaskEnded);
  FTaskEnded = nullptr;
  FTaskProgressText = nullptr;
  if (ended) ended(FTask);
  // A delivery of monitor changes marked as waiting is made only now, after the task and its
  // callback have finished with the stores.
  if (FMonitorChangesWait) {
    FMonitorChangesWait = false;
    DeliverMonitorChanges(FMonitorGeneration);
  }
}

// While busy, the source list, the Scan button and the filter controls are off and Cancel takes
// Scan's place; Restart also needs its action enabled.
void TfrmQuorvelMain::ShowBusy(bool busy) {
  cbDrive->setEnabled(!busy);
  btnScan->setEnabled(!busy);
  btnScan->setVisible(!busy);
  btnCancel->setVisible(busy);
  btnCancel->setEnabled(busy);
  EnableFilterControls(!busy, true);
  btnRestart->setEnabled(!busy && Action("actRestartAsAdmin")->isEnabled());
  UpdateTaskActions();
}

// Export needs an idle window and a tree with something in it; the MFT dump needs only an idle
// window.
void TfrmQuorvelMain::UpdateTaskActions() {
  const bool idle = !Busy();
  Action("actExport")->setEnabled(idle && FResults.Tree.TopLevelCount() > 0);
  Action("DumpMFTFile1")->setEnabled(idle);
}

// Returns true when the file does not exist or the user answers Yes; No is the default button, so
// pressing Enter keeps the file.
bool TfrmQuorvelMain::AskToReplace(const std::string& fileName) {
  if (!QFileInfo::exists(QString::fromStdString(fileName))) return true;
  return QMessageBox::question(this, QStringLiteral("Quorvel"), Tr(u"文件已存在 - 覆盖?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// --- Export to CSV file ---------------------------------------------------------------------

void TfrmQuorvelMain::actExportExecute() {
  // The action's enabled state is checked as well, so a call made while export is disabled does
  // nothing.
  if (!Action("actExport")->isEnabled() || Busy()) return;
  // The page shown is exported: the tree, or the file view's list.
  const bool treeView = pcMain->currentWidget() != tsFiles;
  std::vector<TCsvExportRequest::TSelected> selection;
  if (treeView) {
    std::vector<TNodeId> selected;
    // The selected rows are mapped to tree nodes, and ExportSelectionList decides which of those
    // nodes are exported.
    for (const QModelIndex& i : vst->selectionModel()->selectedRows()) selected.push_back(FTreeModel->NodeOf(i));
    TTreeExportView shown(FResults.Tree);
    for (TNodeId n : ExportSelectionList(shown, selected))
      selection.push_back({FResults.Tree.StoreOf(n), FResults.Tree.Data(n).Record});
  } else {
    // Records marked deleted in the file view's selection are left out.
    for (const TSelectedRecord& r : FFileView->SelectedRecords())
      if (!r.Record->Deleted) selection.push_back({r.Store, r.Record});
  }
  QString selectionText;
  // The dialog shows the first two full paths and a count for the rest; with five selected, that
  // is two paths and "+ 3".
  for (size_t i = 0; i < selection.size() && i < 2; ++i)
    selectionText += (i ? QStringLiteral("\n") : QString()) + QStr(selection[i].Store->GetFullPath(selection[i].Record));
  if (selection.size() > 2) selectionText += QStringLiteral("\n+ ") + QString::number(selection.size() - 2);

  // The remembered folder and extension; when either is empty, the documents folder and ".csv" are
  // used.
  const std::string folder = NameToBytes(ConfigText(*FConfig, FConfigContext, kMainSection, "export_folder"));
  const std::string extension = NameToBytes(ConfigText(*FConfig, FConfigContext, kMainSection, "export_extension"));
  const TCsvExportOptions lineOptions = CsvExportOptionsFrom(FStartup.Settings, FFormat.TreeDecimals);
  TfrmExportOptions dialog(*FConfig, FConfigContext, FCommandLine, lineOptions, this);
  dialog.Prepare(DefaultExportFileName(folder.empty() ? UserDocumentsFolder() : folder,
                                       extension.empty() ? ".csv" : extension, LocalTimeNow()),
                 {treeView, selectionText});
  // The dialog runs its own event loop, so the state is checked again afterwards: a scan may have
  // started or the results may have been cleared meanwhile.
  if (dialog.exec() != QDialog::Accepted || Busy() || FResults.Tree.TopLevelCount() == 0) return;
  const std::string fileName = dialog.FileName();
  const QFileInfo chosen(QString::fromStdString(fileName));
  FConfig->WriteString(kMainSection, "export_folder", chosen.absolutePath().toStdString());
  // The extension is stored with its leading dot; a name without a suffix keeps the extension
  // stored before.
  if (!chosen.suffix().isEmpty())
    FConfig->WriteString(kMainSection, "export_extension", "." + chosen.suffix().toStdString());
  // Settings are saved before the overwrite question, so the chosen folder is remembered even if
  // the user declines.
  SaveSettingsNow();
  if (!AskToReplace(fileName)) return;

  TCsvExportRequest request;
  request.Options = dialog.Options(lineOptions);
  request.FileName = fileName;
  request.Sort = FResults.Tree.Sort();
  request.FileNodesEnabled = FResults.Tree.FileNodesEnabled;
  request.FileNodeMinGroupSize = FResults.Tree.FileNodeMinGroupSize;
  // "Selected only" unchecked exports the whole view: the tree one file per source, the
  // file view its whole list in one file.
  request.FileView = !treeView;
  if (dialog.SelectedOnly()) request.Selection = std::move(selection);
  else if (!treeView)
    for (const TSelectedRecord& r : FFileView->ListedRecords()) request.Selection.push_back({r.Store, r.Record});

  // The job fills this list through a reference; the ended callback holds the shared pointer, so
  // the list lives until that callback has run.
  auto written = std::make_shared<std::vector<std::string>>();
  StartTask(
      Tr(u"正在导出..."), CsvExportJob(FResults, std::move(request), *written),
      [](const TTaskProgress& p) {
        return Tr(u"正在导出") + QLatin1Char(' ') + QString::number(p.Percent) + QStringLiteral("% (") +
               QLocale().toString(static_cast<qulonglong>(p.Done)) + QLatin1Char('/') +
               QLocale().toString(static_cast<qulonglong>(p.Total)) + QLatin1Char(')');
      },
      [this, written](const TBackgroundTask& task) {
        // A cancel is reported first, then an error, and only otherwise success.
        if (task.WasCancelled()) {
          lblStatus->setText(Tr(u"导出已取消"));
        } else if (!task.Error().empty()) {
          lblStatus->setText(Tr(u"错误") + QStringLiteral(": ") + QString::fromStdString(task.Error()));
          ShowMessage(QString::fromStdString(task.Error()), QMessageBox::Critical);
        } else {
          LogLine("Exported " + std::to_string(written->size()) + " file(s), first " + written->front());
          lblStatus->setText(Tr(u"导出完成."));
          ShowMessage(Tr(u"导出完成."), QMessageBox::Information);
        }
      });
}

// --- Dump MFT File ----------------------------------------------------------------------------

void TfrmQuorvelMain::actDumpMftExecute() {
  if (Busy()) return;
  const TSourceItem* item = SelectedSource();
  // Only entries that are NTFS drives can be dumped; anything else gets a warning.
  if (!item || !IsNtfsDriveItem(*item)) {
    ShowMessage(Tr(u"请选择 NTFS 格式化的驱动器."), QMessageBox::Warning);
    return;
  }
  // The volume is fixed here and copied into the dialog's callback, so changing the source while
  // the dialog is open does not change what is dumped.
  const TVolumeDump dump = VolumeDumpOf(*item);
  // The save dialog never runs an event loop of its own: the dump starts when it answers.
  QFileDialog* dialog = NewFileDialog(this, Tr(u"转储 MFT 文件"), QString::fromStdString(UserDocumentsFolder()),
                                      Tr(u"MFT 转储") + QStringLiteral(" (*.mft *.MFT)"));
  dialog->setObjectName(QStringLiteral("dlgSaveMft"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(QStringLiteral("mft"));
  // The question below asks about an existing file, in the window's language.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  // The dialog deletes itself once it closes, whatever the user answered.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this,
          [this, dump](const QString& file) { DumpMftTo(dump, file.toStdString()); });
  dialog->open();
}

void TfrmQuorvelMain::DumpMftTo(const TVolumeDump& dump, const std::string& fileName) {
  // A scan or task may have started while the save dialog was open.
  if (fileName.empty() || Busy()) return;
  if (!AskToReplace(fileName)) {
    lblStatus->setText(Tr(u"MFT 转储已取消..."));
    return;
  }
  // The environment is taken on the window's thread and copied into the worker's closure.
  const TScanEnvironment env = TScanEnvironment::OfProcess(FSources);
  StartTask(
      Tr(u"正在转储 MFT 文件, 请稍候..."),
      [dump, fileName, env](TBackgroundTask& task) {
        DumpVolumeMft(
            dump, fileName, env,
            [&task](uint64_t done, uint64_t total) {
              // A cancel request ends the dump from inside its progress callback by throwing; the
              // second callback lets the dump ask about a cancel on its own.
              task.ThrowIfCancelled();
              task.Report(done, total);
            },
            [&task] { return task.CancelRequested(); });
      },
      [](const TTaskProgress& p) {
        // The helper reports only a percent; a direct dump its bytes.
        if (p.Total == 100) return Tr(u"正在转储文件") + QLatin1Char(' ') + QString::number(p.Percent) + QLatin1Char('%');
        // For a direct dump, 52428800 of 104857600 bytes at 50% reads "50% (50.0/100.0 MB)".
        return Tr(u"正在转储文件") + QLatin1Char(' ') + QString::number(p.Percent) + QStringLiteral("% (") +
               Megabytes(p.Done) + QLatin1Char('/') + Megabytes(p.Total) + QStringLiteral(" MB)");
      },
      [this, fileName](const TBackgroundTask& task) {
        if (task.WasCancelled()) {
          lblStatus->setText(Tr(u"MFT 转储已取消..."));
        } else if (!task.Error().empty()) {
          lblStatus->setText(Tr(u"错误") + QStringLiteral(": ") + QString::fromStdString(task.Error()));
          ShowMessage(QString::fromStdString(task.Error()), QMessageBox::Critical);
        } else {
          lblStatus->setText(Tr(u"MFT 数据转储完成."));
          ShowMessage(Tr(u"MFT 数据转储到文件") + QLatin1Char(' ') + QString::fromStdString(fileName),
                      QMessageBox::Information);
        }
      });
}
