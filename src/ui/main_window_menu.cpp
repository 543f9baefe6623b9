// The right-click menu of the views, files dragged out of the tree and dropped onto the
// window, Space's quick preview, and the program's place on the desktop.
//
// The menu joins the window's own commands (on top) with what the desktop offers for the
// selected files: Open, Open With the applications registered for their type, Copy,
// Cut, Delete and Properties, which the window carries out itself.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>

#include "app/config_keys.h"
#include "app/debugutils.h"
#include "base/name_codec.h"
#include "platform/process_start.h"
#include "platform/program_path.h"
#include "shell/desktop_integration.h"
#include "shell/file_clipboard.h"
#include "shell/open_with.h"
#include "shell/quick_preview.h"
#include "ui/file_drag_model.h"
#include "ui/file_view_page.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/treemap_panel.h"
#include "ui/ui_text.h"

void TfrmQuorvelMain::ConnectMenuAndDragDrop() {
  vst->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(vst, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { vstContextMenu(pos); });
  // Files leave the tree and the file view by dragging (when Tweaks allows it, see
  // ApplyViewOptions); rows never come back into our own views.
  for (QTreeView* view : {vst, FFileView->View()}) {
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    static_cast<TFileDragModel*>(view->model())->DragData = [this] { return vstDragData(); };
  }
  setAcceptDrops(true);
  timDoDragDrop.setSingleShot(true);
  timDoDragDrop.setInterval(10);
  connect(&timDoDragDrop, &QTimer::timeout, this, [this] { timDoDragDropTimer(); });
}

// --- context menu ----------------------------------------------------------------------

void TfrmQuorvelMain::vstContextMenu(const QPoint& pos) {
  const QModelIndex clicked = vst->indexAt(pos);
  if (clicked.isValid() && !vst->selectionModel()->isRowSelected(clicked.row(), clicked.parent()))
    vst->selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ShowContextMenu(vst->viewport()->mapToGlobal(pos));
}

void TfrmQuorvelMain::ShowContextMenu(const QPoint& globalPos) {
  if (FScanInProgress) return;
  const std::vector<TSelectedPath> paths = SelectedPaths({});
  if (paths.empty()) return;  // nothing, or only deleted entries: no menu
  std::vector<std::string> files;
  for (const TSelectedPath& p : paths)
    if (!DeletableRoot(p.Row.Store).empty()) files.push_back(NameToBytes(p.Path));

  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("puTree"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The window's own commands.
  for (const char* name : {"actExplorerHere", "actCommandPromptHere", "actCopyPath", "actExport", "actExportVisible"})
    menu->addAction(Action(name));
  QAction* quorvel = menu->addAction(QStringLiteral("Quorvel"));
  quorvel->setObjectName(QStringLiteral("mnuOpenInNewInstance"));
  connect(quorvel, &QAction::triggered, this, [this] { OpenInNewInstance(); });
  if (pcMain->currentWidget() == tsTree && Action("actShowTreemap")->isChecked()) {
    menu->addSeparator();
    menu->addAction(Action("actZoom"));
    menu->addAction(Action("actUnzoom"));
  }
  menu->addSeparator();
  // What the desktop offers for the files (entries of listings are no files here).
  menu->addAction(Action("actOpen"));
  if (!files.empty()) {
    QMenu* openWith = menu->addMenu(Tr(u"打开方式"));
    openWith->setObjectName(QStringLiteral("mnuOpenWith"));
    const std::vector<TDesktopApp> apps = ApplicationsForFiles(files);
    for (const TDesktopApp& app : apps) {
      QAction* a = openWith->addAction(QIcon::fromTheme(app.Icon), app.Name);
      connect(a, &QAction::triggered, this, [app, files] {
        if (!LaunchApplication(app, files)) LogLine(u"Open With: the application could not be started");
      });
    }
    openWith->setEnabled(!apps.empty());
  }
  menu->addSeparator();
  for (const char* name : {"actCopy", "actCut"}) menu->addAction(Action(name));
  menu->addSeparator();
  for (const char* name : {"actDeleteRecycle", "actDeleteNoRecycle"}) menu->addAction(Action(name));
  menu->addSeparator();
  menu->addAction(Action("actProperties"));
  menu->popup(globalPos);
}

void TfrmQuorvelMain::OpenInNewInstance() {
  const std::string exe = ExecutablePath();
  if (exe.empty()) return;
  for (const TSelectedPath& folder : SelectedPaths({.FolderMode = true}))
    if (!DeletableRoot(folder.Row.Store).empty() && !StartDetachedProcess({exe, NameToBytes(folder.Path)}))
      LogLine(u"Quorvel: a new window could not be started");
}

// --- quick preview ---------------------------------------------------------------------

void TfrmQuorvelMain::QuickPreviewSelected() {
  const std::vector<TSelectedPath> paths = SelectedPaths({.SkipNested = true});
  if (paths.empty() || DeletableRoot(paths.front().Row.Store).empty()) return;
  TogglePreview(NameToBytes(paths.front().Path), this);
}

// --- drag and drop -----------------------------------------------------------------------

QMimeData* TfrmQuorvelMain::vstDragData() {
  std::vector<std::string> files;
  for (const TSelectedPath& p : SelectedPaths({}))
    if (!DeletableRoot(p.Row.Store).empty()) files.push_back(NameToBytes(p.Path));
  return FileListMimeData(files, false);
}

namespace {

// The first local file of a drop from another program; empty when there is none.
QString DroppedFile(const QDropEvent* event, const QWidget* window) {
  // Rows dragged from our own views are never dropped back.
  if (const auto* source = qobject_cast<const QWidget*>(event->source()); source && source->window() == window)
    return {};
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

// What scans a dropped file: a folder is walked, a dump or a CSV/TSV list read.
bool DropKindOf(const QString& file, TSourceKind& kind) {
  const QFileInfo info(file);
  const QString ext = info.suffix().toLower();
  if (info.isDir())
    kind = DT_FOLDER;
  else if (ext == QStringLiteral("mft"))
    kind = DT_MFTFILE;
  else if (ext == QStringLiteral("csv") || ext == QStringLiteral("tsv"))
    kind = DT_CSVFILE;
  else
    return false;
  return true;
}

bool Droppable(const QDropEvent* event, const QWidget* window) {
  TSourceKind kind;
  const QString file = DroppedFile(event, window);
  return !file.isEmpty() && DropKindOf(file, kind);
}

}  // namespace

void TfrmQuorvelMain::dragEnterEvent(QDragEnterEvent* event) {
  if (Droppable(event, this)) event->acceptProposedAction();
}

void TfrmQuorvelMain::dragMoveEvent(QDragMoveEvent* event) {
  if (Droppable(event, this)) event->acceptProposedAction();
}

void TfrmQuorvelMain::dropEvent(QDropEvent* event) {
  if (!Droppable(event, this)) return;
  const QString file = DroppedFile(event, this);
  // Only read: the dragging program keeps its file.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DoDragDropFilename(file);
}

void TfrmQuorvelMain::DoDragDropFilename(const QString& file) {
  if (FScanInProgress || !btnScan->isVisible() || !btnScan->isEnabled()) return;
  TSourceKind kind;
  if (!DropKindOf(file, kind)) return;
  DragDropFilename = file;
  FDropKind = kind;
  if (const int index = FSources.IndexOfKind(kind); index >= 0) SelectSourceQuietly(index);
  // A moment later, so that the drop returns to the dragging program first.
  timDoDragDrop.start();
}

void TfrmQuorvelMain::timDoDragDropTimer() {
  if (FScanInProgress || DragDropFilename.isEmpty()) return;
  StartScan(TScanRequest::Of(FDropKind, U16(DragDropFilename)));
}

// --- desktop integration ---------------------------------------------------------------

void TfrmQuorvelMain::UpdateDesktopIntegration(bool report) {
  if (FStartup.Headless) return;
  std::string error;
  const TIntegrationPlaces places = TIntegrationPlaces::OfProcess();
  const bool ok = Action("actWindowsContextMenu")->isChecked()
                      ? InstallDesktopIntegration(ExecutablePath(), places, error)
                      : RemoveDesktopIntegration(places, error);
  if (!ok) LogLine(u"Desktop integration: " + NameFromBytes(error));
  if (!ok && report) ShowMessage(Tr(u"更新 Windows 资源管理器上下文菜单失败"), QMessageBox::Critical);
}
