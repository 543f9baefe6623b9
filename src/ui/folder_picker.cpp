#include "ui/folder_picker.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/ui_text.h"

QFileDialog* PickFolder(QWidget* owner, const QString& startFolder, std::function<void(const QString&)> chosen) {
  auto* dialog = new QFileDialog(owner, Tr(u"选择文件夹"), QFileInfo(startFolder).isDir() ? startFolder : QString());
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
