/*
 * Opens a non-blocking, folder-only dialog at startFolder, or at the home folder when that is not
 * a folder. Only a non-empty selection is passed to chosen. The dialog deletes itself on close,
 * and the caller gets the pointer.
 */
#include "ui/folder_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/file_dialog.h"
#include "ui/ui_text.h"

QFileDialog* PickFolder(QWidget* owner, const QString& startFolder, std::function<void(const QString&)> chosen) {
  const QString start = QFileInfo(startFolder).isDir() ? startFolder : QDir::homePath();
  auto* dialog = NewFileDialog(owner, Tr(u"选择文件夹"), start);
  dialog->setObjectName(QStringLiteral("dlgSelectFolder"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setLabelText(QFileDialog::Accept, Tr(u"选择"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& folder) {
    if (!folder.isEmpty()) chosen(folder);
  });
  dialog->open();
  return dialog;
}
