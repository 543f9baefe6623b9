/*
 * Hands out file dialogs that share one icon provider. The provider names and draws each file by a
 * MIME type matched on its extension alone, so listing a folder never reads the files.
 */
#include "ui/file_dialog.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

namespace {

class TNameOnlyIconProvider final : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::type(info);
    return ByName(info).comment();
  }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::icon(QFileIconProvider::Folder);
    // A theme that lacks the type's icon falls back to Qt's plain file icon.
    return QIcon::fromTheme(ByName(info).iconName(), QFileIconProvider::icon(QFileIconProvider::File));
  }
  using QFileIconProvider::icon;

 private:
  static QMimeType ByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  }
};

}  // namespace

QFileDialog* NewFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
  auto* dialog = new QFileDialog(parent, caption, folder, filter);
  // One provider for every dialog; it holds no state of its own.
  static TNameOnlyIconProvider provider;
  // The dialog does not own the provider, which is static and so outlives every dialog; the caller
  // owns the returned dialog.
  dialog->setIconProvider(&provider);
  return dialog;
}
