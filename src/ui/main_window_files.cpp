// Acting on the selected entries of the active view: Open, Explore Folder, Command
// Prompt Here, Copy Path, Copy and Cut, Delete to the trash or for good, Properties.
// Every action turns the selection into paths through GetSelectedPaths, so both views
// follow the same rules; names are handed on as their exact bytes. Actions never change
// the results: what they do on disk reaches the views through the folder monitor.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <set>

#include "app/debugutils.h"
#include "base/name_codec.h"
#include "platform/file_removal.h"
#include "shell/desktop_launch.h"
#include "shell/file_clipboard.h"
#include "ui/delete_task.h"
#include "ui/file_view_page.h"
#include "ui/main_window.h"
#include "ui/properties_dialog.h"
#include "ui/result_tree_model.h"
#include "ui/ui_text.h"

namespace {

// More items than this are opened only after a question.
constexpr size_t kOpenWithoutAsking = 5;

std::string Bytes(const std::u16string& path) { return NameToBytes(path); }

}  // namespace

void TfrmQuorvelMain::ConnectFileActions() {
  connect(Action("actOpen"), &QAction::triggered, this, [this] { actOpenExecute(); });
  connect(Action("actExplorerHere"), &QAction::triggered, this, [this] { actExplorerHereExecute(); });
  connect(Action("actCommandPromptHere"), &QAction::triggered, this, [this] { actCommandPromptHereExecute(); });
  connect(Action("actCopyPath"), &QAction::triggered, this, [this] { actCopyPathExecute(); });
  connect(Action("actCopy"), &QAction::triggered, this, [this] { actCopyExecute(false); });
  connect(Action("actCut"), &QAction::triggered, this, [this] { actCopyExecute(true); });
  connect(Action("actDeleteRecycle"), &QAction::triggered, this, [this] { DeleteSelected(true); });
  connect(Action("actDeleteNoRecycle"), &QAction::triggered, this, [this] { DeleteSelected(false); });
  connect(Action("actProperties"), &QAction::triggered, this, [this] { actPropertiesExecute(); });
  connect(vst, &QTreeView::doubleClicked, this, [this] { vstDblClick(); });
}

// A double click opens a file only when "Open file on double click" is on. A node with
// children is the tree's to open or close; a folder without any stays as it is.
void TfrmQuorvelMain::vstDblClick() {
  if (!FEnableDoubleClickOpen) return;
  const std::vector<TNodeId> nodes = SelectedTreeNodes();
  if (nodes.empty() || FResults.Tree.HasChildren(nodes.front())) return;
  const TreeNodeData& d = FResults.Tree.Data(nodes.front());
  if (d.Record && !d.IsFileNode && !d.Record->IsFolder()) Action("actOpen")->trigger();
}

// In the file view a folder row (listed with "show folders") is shown in the file
// manager instead.
void TfrmQuorvelMain::vstFilesDblClick() {
  if (!FEnableDoubleClickOpen) return;
  const std::vector<TSelectedRecord> rows = FFileView->SelectedRecords();
  if (rows.empty() || !rows.front().Record) return;
  Action(rows.front().Record->IsFolder() ? "actExplorerHere" : "actOpen")->trigger();
}

// Once results are shown the actions that work on them are on; Open and Properties are
// always on (they do nothing without a selection).
void TfrmQuorvelMain::UpdateFileActions() {
  const bool results = FResults.HasStores() && !FScanInProgress;
  for (const char* name : {"actExplorerHere", "actCommandPromptHere", "actCopyPath", "actCopy", "actCut",
                           "actDeleteRecycle", "actDeleteNoRecycle"})
    Action(name)->setEnabled(results);
  Action("actOpen")->setEnabled(true);
  Action("actProperties")->setEnabled(true);
}

std::vector<TNodeId> TfrmQuorvelMain::SelectedTreeNodes() const {
  // Top to bottom as the tree shows them: ordered by the rows on the way from the top.
  std::vector<std::pair<std::vector<int>, TNodeId>> rows;
  for (const QModelIndex& index : vst->selectionModel()->selectedRows()) {
    std::vector<int> place;
    for (QModelIndex i = index; i.isValid(); i = i.parent()) place.push_back(i.row());
    std::reverse(place.begin(), place.end());
    rows.emplace_back(std::move(place), FTreeModel->NodeOf(index));
  }
  std::sort(rows.begin(), rows.end());
  std::vector<TNodeId> nodes;
  for (auto& [place, node] : rows) nodes.push_back(node);
  return nodes;
}

std::unique_ptr<TSelectionSource> TfrmQuorvelMain::ActiveSelection() {
  if (pcMain->currentWidget() == FFileView) {
    std::vector<TSelectedRow> rows;
    for (const TSelectedRecord& s : FFileView->SelectedRecords()) rows.push_back({s.Record, s.Store, false});
    return std::make_unique<TListSelection>(std::move(rows));
  }
  return std::make_unique<TTreeSelection>(FResults.Tree, SelectedTreeNodes());
}

std::vector<TSelectedPath> TfrmQuorvelMain::SelectedPaths(TSelectedPathsOptions options) {
  if (FScanInProgress) return {};
  return GetSelectedPaths(*ActiveSelection(), options);
}

void TfrmQuorvelMain::Ask(const QString& text, std::function<void()> onYes) {
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Quorvel"), text,
                              QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName(QStringLiteral("MessageDlg"));
  box->setDefaultButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Answered later: the window never waits inside the action.
  connect(box, &QMessageBox::finished, this, [box, onYes = std::move(onYes)](int) {
    if (box->clickedButton() == box->button(QMessageBox::Yes)) onYes();
  });
  box->open();
}

// --- open, show, terminal ------------------------------------------------------------------

void TfrmQuorvelMain::actOpenExecute() {
  if (!Action("actOpen")->isEnabled()) return;
  const std::vector<TSelectedPath> paths = SelectedPaths({});
  if (paths.empty()) return;
  std::vector<std::string> items;
  for (const TSelectedPath& p : paths) items.push_back(Bytes(p.Path));
  auto open = [items] {
    for (const std::string& item : items)
      if (!OpenWithDesktop(item)) LogLine(u"Open: xdg-open could not be started");
  };
  if (items.size() <= kOpenWithoutAsking) {
    open();
    return;
  }
  Ask(Tr(u"你即将打开") + u' ' + QString::number(items.size()) + u' ' + Tr(u"文件 - 你确定?"), open);
}

void TfrmQuorvelMain::actExplorerHereExecute() {
  if (!Action("actExplorerHere")->isEnabled()) return;
  const std::vector<TSelectedPath> folders = SelectedPaths({.FolderMode = true});
  if (folders.empty()) return;
  const std::vector<TSelectedPath> items = SelectedPaths({});
  // Each folder once, with the first selected item inside it selected; a folder that is
  // itself the selection is opened.
  struct TShow {
    std::string Folder;
    std::string Item;
  };
  std::vector<TShow> shows;
  std::set<std::u16string> seen;
  for (const TSelectedPath& f : folders) {
    // Files of one folder that are not next to each other still give one window.
    if (!seen.insert(f.Path).second) continue;
    TShow show{Bytes(f.Path), {}};
    const char16_t delimiter = f.Row.Store->PathDelimiter();
    for (const TSelectedPath& i : items)
      if (i.Path != f.Path && ParentFolderOf(i.Path, delimiter) == f.Path) {
        show.Item = Bytes(i.Path);
        break;
      }
    shows.push_back(std::move(show));
  }
  auto run = [this, shows] {
    for (const TShow& s : shows) {
      if (s.Item.empty()) {
        OpenWithDesktop(s.Folder);
        continue;
      }
      const std::string folder = s.Folder;
      ShowItemsInFileManager({s.Item}, this, [folder] { OpenWithDesktop(folder); });
    }
  };
  if (shows.size() <= kOpenWithoutAsking) {
    run();
    return;
  }
  Ask(Tr(u"你即将打开") + u' ' + QString::number(shows.size()) + u' ' + Tr(u"资源管理器窗口 - 你确定?"), run);
}

void TfrmQuorvelMain::actCommandPromptHereExecute() {
  if (!Action("actCommandPromptHere")->isEnabled()) return;
  const std::vector<TSelectedPath> folders = SelectedPaths({.FolderMode = true});
  if (folders.empty()) return;
  std::vector<std::string> list;
  std::set<std::u16string> seen;
  for (const TSelectedPath& f : folders)
    if (seen.insert(f.Path).second) list.push_back(Bytes(f.Path));
  auto run = [this, list] {
    for (const std::string& folder : list)
      if (!OpenTerminalIn(folder)) {
        ShowMessage(Tr(u"找不到终端程序"), QMessageBox::Critical);
        return;
      }
  };
  if (list.size() <= kOpenWithoutAsking) {
    run();
    return;
  }
  Ask(Tr(u"你即将打开") + u' ' + QString::number(list.size()) + u' ' + Tr(u"命令提示符窗口 - 你确定?"), run);
}

// --- clipboard -------------------------------------------------------------------------------

void TfrmQuorvelMain::actCopyPathExecute() {
  if (!Action("actCopyPath")->isEnabled()) return;
  const std::vector<TSelectedPath> paths = SelectedPaths({});
  if (paths.empty()) return;
  QString text;
  if (paths.size() == 1) {
    text = QStr(paths.front().Path).trimmed();
  } else {
    // One path a line, the last one ended too; LF, as text on this system is.
    for (const TSelectedPath& p : paths) text += QStr(p.Path) + u'\n';
  }
  QApplication::clipboard()->setText(text);
}

void TfrmQuorvelMain::actCopyExecute(bool cut) {
  if (!Action(cut ? "actCut" : "actCopy")->isEnabled()) return;
  std::vector<std::string> paths;
  for (const TSelectedPath& p : SelectedPaths({})) {
    // Only entries of this machine's file systems are files a file manager can paste.
    if (DeletableRoot(p.Row.Store).empty()) continue;
    paths.push_back(Bytes(p.Path));
  }
  if (QMimeData* data = FileListMimeData(paths, cut)) QApplication::clipboard()->setMimeData(data);
}

// --- delete ------------------------------------------------------------------------------------

std::string TfrmQuorvelMain::DeletableRoot(const TNTFS_FILES* store) const {
  if (!store || store->PathDelimiter() != u'/') return {};
  for (size_t i = 0; i < FResults.m.size() && i < FResults.Sources.size(); ++i) {
    if (FResults.m[i].get() != store) continue;
    const TSourceKind kind = FResults.Sources[i].Kind;
    if (kind == DT_CSVFILE || kind == DT_MFTFILE || kind == DT_MTPDEVICE) return {};
    const TNodeId root = FResults.Tree.RootNodeOf(store);
    if (root == kNoNode) return {};
    const std::string path = Bytes(FResults.Tree.FullPath(root));
    return !path.empty() && path[0] == '/' ? path : std::string{};
  }
  return {};
}

void TfrmQuorvelMain::DeleteSelected(bool toTrash) {
  if (!Action(toTrash ? "actDeleteRecycle" : "actDeleteNoRecycle")->isEnabled()) return;
  const std::vector<TSelectedPath> paths = SelectedPaths({.SkipNested = true});
  if (paths.empty()) return;
  // (scanned folder, entry) pairs; the question names what it will act on.
  std::vector<std::pair<std::string, std::string>> items;
  bool listing = false;
  for (const TSelectedPath& p : paths) {
    const std::string root = DeletableRoot(p.Row.Store);
    if (root.empty()) {
      listing = true;
      continue;
    }
    items.emplace_back(root, Bytes(p.Path));
  }
  if (items.empty()) {
    if (listing) ShowMessage(Tr(u"这些项目来自文件列表, 不是这台计算机上的文件, 不能删除."), QMessageBox::Warning);
    return;
  }
  QString names;
  for (size_t i = 0; i < items.size() && i < 10; ++i)
    names += u'\n' + QFile::decodeName(QByteArray::fromStdString(items[i].second));
  if (items.size() > 10) names += QStringLiteral("\n...");
  const QString question = toTrash ? Tr(u"将这些项目移到回收站?") : Tr(u"永久删除这些项目? 此操作无法撤消.");
  Ask(question + u'\n' + names, [this, toTrash, items] {
    if (toTrash)
      TrashPaths(items);
    else
      RemovePathsForGood(items);
  });
}

void TfrmQuorvelMain::TrashPaths(std::vector<std::pair<std::string, std::string>> items) {
  std::vector<std::pair<std::string, std::string>> withoutTrash;
  QString errors;
  for (const auto& [root, path] : items) {
    const TTrashResult r = MoveToTrash(root, path);
    if (r.Outcome == TTrashOutcome::NoTrash)
      withoutTrash.emplace_back(root, path);
    else if (r.Outcome == TTrashOutcome::Failed)
      errors += QFile::decodeName(QByteArray::fromStdString(r.Error)) + u'\n';
  }
  if (!errors.isEmpty()) ShowMessage(Tr(u"无法移到回收站:") + u'\n' + errors.trimmed(), QMessageBox::Critical);
  if (withoutTrash.empty()) return;
  // Never deleted for good without being asked: the file system has no trash.
  QString names;
  for (const auto& item : withoutTrash) names += u'\n' + QFile::decodeName(QByteArray::fromStdString(item.second));
  Ask(Tr(u"这些项目所在的文件系统没有回收站. 永久删除它们? 此操作无法撤消.") + u'\n' + names,
      [this, withoutTrash] { RemovePathsForGood(withoutTrash); });
}

void TfrmQuorvelMain::RemovePathsForGood(std::vector<std::pair<std::string, std::string>> items) {
  auto* task = new TDeleteTask(std::move(items), this);
  connect(task, &TDeleteTask::Finished, this, [this](const QString& errors) {
    if (!errors.isEmpty()) ShowMessage(Tr(u"删除失败:") + u'\n' + errors, QMessageBox::Critical);
  });
  task->Start();
}

// --- properties ------------------------------------------------------------------------------

void TfrmQuorvelMain::actPropertiesExecute() {
  if (!Action("actProperties")->isEnabled()) return;
  const std::vector<TSelectedPath> paths = SelectedPaths({});
  if (paths.empty()) return;
  std::vector<TPropertiesEntry> entries;
  for (const TSelectedPath& p : paths)
    entries.push_back({p.Path, p.Row.Record, !DeletableRoot(p.Row.Store).empty()});
  auto* dialog = new TPropertiesDialog(entries, FFormat, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}
