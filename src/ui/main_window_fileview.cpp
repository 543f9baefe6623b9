// The main window's part of the file view and the file-types panel: wiring the pages to
// the window's status line, progress bar and Scan/Cancel buttons, and the clipboard
// text of the active view.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "export/file_row_text.h"
#include "export/file_types_export.h"
#include "query/file_type_stats.h"
#include "export/tree_row_text.h"
#include "ui/file_association_details.h"
#include "ui/file_types_panel.h"
#include "ui/file_view_page.h"
#include "ui/main_window.h"
#include "ui/result_tree_model.h"
#include "ui/ui_text.h"

// The file view reports busy state, progress and settings changes through plain callbacks; each is
// routed here so the window's Scan and Cancel buttons, progress bar and saved settings follow the
// page.
void TfrmQuorvelMain::ConnectFileView() {
  FFileView->OnBusyChanged = [this](bool busy) { FileViewBusy(busy); };
  FFileView->OnProgress = [this](const QString& text, int percent) { FileViewProgress(text, percent); };
  FFileView->OnSettingsChanged = [this] { SaveSettingsNow(); };
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int) {
    // Only switching to the file view's tab calls PageShown; switching back to the tree calls
    // nothing on the page.
    if (pcMain->currentWidget() == FFileView) FFileView->PageShown();
  });
  connect(Action("actExportVisible"), &QAction::triggered, this, [this] { actExportVisibleExecute(); });
  connect(Action("actExportFileTypes"), &QAction::triggered, this, [this] { actExportFileTypesExecute(); });
  FFileTypes->SetMenuActions(Action("actExportFileTypes"), Action("actShowFileTypes"));
  // The file actions work on the file view's selection as on the tree's.
  QTreeView* files = FFileView->View();
  files->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request position is in the viewport's coordinates, so it is mapped from the viewport to
  // place the shared context menu.
  connect(files, &QWidget::customContextMenuRequested, this,
          [this, files](const QPoint& p) { ShowContextMenu(files->viewport()->mapToGlobal(p)); });
  connect(files, &QTreeView::doubleClicked, this, [this] { vstFilesDblClick(); });
  FFileTypes->OnSelectExtension = [this](const std::u16string& ext) { SelectExtensionInTree(ext); };
}

// While a scan runs, the scan owns the Scan button and action, so the file view's busy state is
// ignored until it ends.
void TfrmQuorvelMain::FileViewBusy(bool busy) {
  // No scan replaces the results while the file view walks them.
  if (FScanInProgress) return;
  btnScan->setEnabled(!busy);
  Action("actScan")->setEnabled(!busy);
}

void TfrmQuorvelMain::FileViewProgress(const QString& text, int percent) {
  if (FScanInProgress) return;
  if (!text.isEmpty()) {
    // Cancel still hidden means this is the first progress report of a file view run, so the
    // status text is saved only then; later reports would otherwise save the progress text itself.
    if (!btnCancel->isVisible()) FStatusBeforeFileView = lblStatus->text();
    lblStatus->setText(text);
    // A percent outside 0..100 is pinned to it: 130 shows as 100, -5 as 0.
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
    btnScan->setVisible(false);
    btnCancel->setVisible(true);
    btnCancel->setEnabled(true);
    return;
  }
  // Empty text ends the run: the saved status comes back, the bar is full and Scan replaces
  // Cancel.
  lblStatus->setText(FStatusBeforeFileView);
  ProgressBar1->setValue(100);
  btnScan->setVisible(true);
  btnCancel->setVisible(false);
}

std::u16string TfrmQuorvelMain::TreeClipboardText() {
  TResultTree& tree = FResults.Tree;
  std::u16string text;
  auto line = [&](TNodeId n) {
    const TreeNodeData& d = tree.Data(n);
    if (!d.Record) return;
    std::u16string label;
    // A file-group node gives its summary label, a folder its full path, a file only its name; a
    // null Filename yields an empty name.
    if (d.IsFileNode)
      label = FileGroupLabel(tree, n, FFormat.FS());
    else if (d.Record->IsFolder())
      label = tree.FullPath(n);
    else
      label = std::u16string(d.Record->Filename ? d.Record->Filename : u"", NameLength(*d.Record));
    // Each line carries the record's total size and the node's level, which AppendClipboardLine
    // turns into the line's text.
    AppendClipboardLine(text, d.Record->SubFoldersTotSize(), d.Level, label, FFormat);
  };
  // A folder gives its line and, when open, its visible content in the view's order; a
  // file-group node stands for its files with its summary line.
  std::function<void(TNodeId)> subtree = [&](TNodeId n) {
    line(n);
    const QModelIndex index = FTreeModel->IndexOf(n);
    // A collapsed folder gives only its own line, so the text matches what the view shows.
    if (!vst->isExpanded(index)) return;
    for (uint32_t row = 0; row < tree.ChildCount(n); ++row) {
      const TNodeId c = tree.Child(n, row);
      const TreeNodeData& d = tree.Data(c);
      // Only real folders recurse; files and file-group nodes among the children each give one
      // line, a group its summary.
      if (d.Record && d.Record->IsFolder() && !d.IsFileNode)
        subtree(c);
      else
        line(c);
    }
  };

  QModelIndexList rows = vst->selectionModel()->selectedRows();
  // Sorting by each row's on-screen top puts lines in the order the user sees, not the order they
  // were selected in.
  std::sort(rows.begin(), rows.end(),
            [this](const QModelIndex& a, const QModelIndex& b) { return vst->visualRect(a).top() < vst->visualRect(b).top(); });
  std::vector<TNodeId> selected;
  for (const QModelIndex& i : rows) selected.push_back(FTreeModel->NodeOf(i));
  // A node under a selected ancestor is skipped, since the ancestor's subtree already writes it;
  // each check walks all ancestors and scans the selection linearly.
  auto inside = [&](TNodeId n) {
    for (TNodeId p = tree.Parent(n); p != kInvisibleRoot && p != kNoNode; p = tree.Parent(p))
      if (std::find(selected.begin(), selected.end(), p) != selected.end()) return true;
    return false;
  };
  if (selected.empty()) {
    // With nothing selected, only the first top-level node and its visible content are copied.
    if (tree.TopLevelCount() > 0) subtree(tree.Child(kInvisibleRoot, 0));
    return text;
  }
  for (TNodeId n : selected) {
    if (inside(n)) continue;
    const TreeNodeData& d = tree.Data(n);
    if (d.IsFileNode) {
      // A selected file-group node is replaced by one line per file it holds, unlike inside a
      // subtree, where it gives its summary line.
      for (uint32_t row = 0; row < tree.ChildCount(n); ++row) line(tree.Child(n, row));
    } else if (d.Record && d.Record->IsFolder()) {
      subtree(n);
    } else {
      line(n);
    }
  }
  return text;
}

void TfrmQuorvelMain::actExportVisibleExecute() {
  if (!Action("actExportVisible")->isEnabled()) return;
  // Any tab other than the tree takes the file view's text.
  const std::u16string text = pcMain->currentWidget() == tsTree ? TreeClipboardText() : FFileView->ClipboardText();
  QApplication::clipboard()->setText(QStr(text));
}

// --- file types -------------------------------------------------------------------------

void TfrmQuorvelMain::SelectExtensionInTree(const std::u16string& extension) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TResultTree& tree = FResults.Tree;
  // Files in folders never opened count too: every node is made first.
  tree.MakeAllChildren();
  QItemSelection selection;
  for (TNodeId n = 1; n < tree.NodeCount(); ++n) {
    const TreeNodeData& d = tree.Data(n);
    if (!d.Record || d.IsFileNode || d.Record->IsFolder()) continue;
    // Only file records count; their extension key is compared with the one chosen in the panel.
    if (ExtensionKey(std::u16string_view(d.Record->Filename, NameLength(*d.Record))) != extension) continue;
    const QModelIndex i = FTreeModel->IndexOf(n);
    // Each match is selected from its index to the last column, so the whole row shows as
    // selected.
    selection.select(i, i.sibling(i.row(), kTreeColumnCount - 1));
  }
  // ClearAndSelect drops the earlier selection, so only files of this extension remain selected
  // before the status is updated.
  vst->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  QApplication::restoreOverrideCursor();
  UpdateTreeSelectionStatus();
}

void TfrmQuorvelMain::actExportFileTypesExecute() {
  if (!Action("actExportFileTypes")->isEnabled()) return;
  auto* dialog = new QFileDialog(this);
  dialog->setObjectName(QStringLiteral("sdExportFileTypesCSV"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // The overwrite question is ours, in the window's language.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  // Both filter spellings are listed so upper-case file names also match on a case-sensitive file
  // system.
  dialog->setNameFilters({QStringLiteral(".CSV (*.csv *.CSV)"), Tr(u"所有文件") + QStringLiteral(" (*)")});
  dialog->setDefaultSuffix(QStringLiteral("csv"));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The default file name is built from local time; localtime_r fills the caller's struct.
  localtime_r(&now, &local);
  dialog->selectFile(QString::fromStdString(DefaultFileTypesExportName(local)));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    if (file.isEmpty()) return;
    // A new file is written at once; an existing one is written only after Yes in the window's own
    // question.
    if (!QFileInfo::exists(file)) {
      WriteFileTypesExport(file);
      return;
    }
    auto* ask = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"), Tr(u"警告"),
                                QMessageBox::Yes | QMessageBox::No, this);
    ask->setObjectName(QStringLiteral("MessageDlg"));
    ask->setInformativeText(Tr(u"文件已存在 - 覆盖?"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    // The chosen file name is captured by value, as the file dialog may be gone when the question
    // is answered.
    connect(ask, &QMessageBox::finished, this, [this, ask, file](int) {
      if (ask->clickedButton() == ask->button(QMessageBox::Yes)) WriteFileTypesExport(file);
    });
    ask->open();
  });
  dialog->open();
}

void TfrmQuorvelMain::WriteFileTypesExport(const QString& file) {
  // The names of every type are fetched before the file is written.
  std::vector<TFileTypeRow> rows = FFileTypes->Model()->RowsInViewOrder();
  // Every extension is registered first and then fetched in one call, so describe only looks names
  // up while the file is written.
  for (const TFileTypeRow& row : rows) fass->AddExtension(QStr(row.Extension));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fass->GetFileIconsAndDescriptions();
  const TDescribeExtension describe = [this](std::u16string_view ext) { return U16(fass->Description(QStr(ext))); };
  QString error;
  try {
    // The name is encoded to the system's file name bytes; the last flag is set when the panel is
    // sorted by the allocated column.
    WriteFileTypesCsv(QFile::encodeName(file).toStdString(), rows, FFileTypes->Model()->SortColumn() == ftAllocated, describe);
  } catch (const std::exception& e) {
    // A failure is kept as text and shown after the wait cursor is restored, so the cursor is
    // never left busy behind the message.
    error = QString::fromStdString(e.what());
  }
  QApplication::restoreOverrideCursor();
  if (!error.isEmpty())
    ShowMessage(error, QMessageBox::Critical);
  else
    ShowMessage(Tr(u"导出完成."), QMessageBox::Information);
}
