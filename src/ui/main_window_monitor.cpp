// Live changes: one folder monitor per watchable source while results are shown. A
// removal marks its entry and everything below it; a quarter of a second after the last
// change the totals are computed again, the views repainted and the removed entries
// outlined on the treemap. Monitors run only between scans and filter runs: they stop
// once a new scan has really started, and around a filter.
//
// The monitors' workers never touch the window: each says "changes waiting" by posting
// a call to the window's thread, which then takes them from every monitor in order.
#include <QMetaObject>

#include "app/debugutils.h"
#include "monitor/live_changes.h"
#include "ui/file_view_page.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

#include <QLabel>
#include <QTreeView>

bool TfrmQuorvelMain::MonitorsSettled() const {
  for (const std::unique_ptr<TFolderMon>& mon : Monitors)
    if (mon && mon->IsActive() && !mon->AllFoldersTried()) return false;
  return true;
}

void TfrmQuorvelMain::StartMonitors() {
  StopMonitors();
  if (!MonitorFileSystemForChanges || FResults.Tree.TopLevelCount() == 0) return;
  const uint64_t generation = FMonitorGeneration;
  Monitors.resize(FResults.m.size());
  for (size_t i = 0; i < FResults.m.size(); ++i) {
    const std::string folder = WatchedFolderOf(FResults, i);
    if (folder.empty()) continue;
    auto mon = std::make_unique<TFolderMon>();
    mon->OnFolderChange = [this, i](TFolderMon&, const TFolderItemInfo& item) { MonitorChange(i, item); };
    mon->OnTrouble = [this](TFolderMon&, const TMonitorNotice& notice) { MonitorTrouble(notice); };
    mon->OnPending = [this, generation] {
      QMetaObject::invokeMethod(this, [this, generation] { DeliverMonitorChanges(generation); }, Qt::QueuedConnection);
    };
    try {
      mon->SetFolder(folder);
      mon->SetMonitoredChanges(kResultChangeTypes);
      mon->SetMonitorSubFolders(true);
      // One delivery handles at most this many changes, so a burst is applied in slices
      // with the window painting in between; the rest waits in the kernel's queue.
      mon->SetQueueLimit(4096);
      mon->Activate();
    } catch (const std::exception& e) {
      // A source that cannot be watched simply is not.
      LogLine(std::string("Monitor: ") + e.what());
      continue;
    }
    Monitors[i] = std::move(mon);
  }
}

void TfrmQuorvelMain::StopMonitors() {
  ++FMonitorGeneration;  // calls already posted find nothing to deliver
  for (auto& mon : Monitors) {
    try {
      if (mon) mon->Deactivate();
    } catch (...) {
    }
  }
  Monitors.clear();
  DeletedNodesList.clear();
  FLiveEntriesAdded = false;
  timRefreshTree.stop();
}

void TfrmQuorvelMain::DeliverMonitorChanges(uint64_t generation) {
  // An export or a dump reads the stores meanwhile: the changes wait until it has ended.
  if (FTask.Running()) {
    FMonitorChangesWait = true;
    return;
  }
  // A handler may not stop the monitors (none does), but a stop between the post and
  // this call leaves nothing to deliver.
  for (size_t i = 0; i < Monitors.size() && generation == FMonitorGeneration; ++i)
    if (Monitors[i]) Monitors[i]->DeliverPending();
}

void TfrmQuorvelMain::MonitorChange(size_t slot, const TFolderItemInfo& item) {
  if (CurrentDrive.empty() || FScanInProgress) return;
  const TLiveEffect effect = ApplyLiveChange(FResults, slot, item, DeletedNodesList, FApplyNewAndChangedFiles);
  if (effect == TLiveEffect::None) return;
  if (effect == TLiveEffect::Entries) FLiveEntriesAdded = true;
  // Fires a quarter of a second after the latest change.
  timRefreshTree.start();
}

void TfrmQuorvelMain::MonitorTrouble(const TMonitorNotice& notice) {
  QString text = notice.Trouble == TMonitorTrouble::WatchLimit ? Tr(u"已达到系统的文件夹监视上限, 部分更改将不会显示")
                                                               : Tr(u"同时发生的更改过多, 部分更改未能显示");
  text += QStringLiteral(" (") + Tr(u"已监视的文件夹") + QStringLiteral(": ") + QStr(FormatCount(notice.Watched));
  if (notice.Trouble == TMonitorTrouble::WatchLimit)
    text += QStringLiteral(", ") + Tr(u"未监视的文件夹") + QStringLiteral(": ") + QStr(FormatCount(notice.NotWatched));
  text += QLatin1Char(')');
  lblStatus->setText(text);
  LogLine(text.toStdString());
}

void TfrmQuorvelMain::timRefreshTreeTimer() {
  if (FRefreshTag) return;
  if (FTask.Running()) {
    timRefreshTree.start();  // the totals change once the task has let go of the stores
    return;
  }
  FRefreshTag = 1;
  timRefreshTree.stop();
  if (FLiveEntriesAdded && !FResults.Empty()) {
    ShowAddedEntries();
  } else if (!FResults.Empty()) {
    RefreshTotals(FResults, FShownFilter);
    UpdateSelectionInfo();
    // The rows read their figures when painted: a repaint shows the new totals.
    vst->viewport()->update();
    FFileView->View()->viewport()->update();
    if (panTreemap->OutlineDeleted(DeletedNodesList)) DeletedNodesList.clear();
    UpdateTreeSelectionStatus();
  }
  FRefreshTag = 0;
  emit LiveChangesApplied();
}

void TfrmQuorvelMain::ShowAddedEntries() {
  FLiveEntriesAdded = false;
  // Outlines on the old picture name nodes of the old tree: the new map is drawn whole.
  DeletedNodesList.clear();
  RemakeViews(
      [this] {
        FResults.Reload();
        // The volumes' figures as well as the totals.
        RefreshTotals(FResults, FShownFilter);
      },
      true);
}

void TfrmQuorvelMain::SetMonitorFileSystemForChanges(bool on) {
  MonitorFileSystemForChanges = on;
  if (!FStartup.Headless) {
    FConfig->WriteInteger(kMainSection, "MonitorFileSystemForChanges", on ? 1 : 0);
    SaveSettingsNow();
  }
  if (!FScanInProgress && !FStartup.Headless) StartMonitors();
}
