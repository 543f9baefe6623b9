#include "ui/folder_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

#include "ui/ui_text.h"

namespace {

// The toolkit's provider names an entry's type by reading its first bytes, which never
// returns for some files (/proc/kmsg, a FIFO) and is slow on a network share: the
// picker would hang the window. A folder picker needs no more than folder or file.
class TPlainIconProvider : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
  }
};

}  // namespace

QFileDialog* PickFolder(QWidget* owner, const QString& startFolder, std::function<void(const QString&)> chosen) {
  const QString start = QFileInfo(startFolder).isDir() ? startFolder : QDir::homePath();
  auto* dialog = new QFileDialog(owner, Tr(u"选择文件夹"), start);
  dialog->setObjectName(QStringLiteral("dlgSelectFolder"));
  // One for the process: stateless, and read by the dialog's worker thread until the
  // dialog is gone.
  static TPlainIconProvider icons;
  dialog->setIconProvider(&icons);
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
