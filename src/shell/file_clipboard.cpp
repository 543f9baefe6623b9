/*
 * Builds newly allocated clipboard data for a list of paths, or returns null when there are none.
 * The data holds three forms: a CRLF-separated URI list, the copied-files form whose first line
 * says copy or cut, and the decoded names one per line as text. A cut also sets the cut-selection
 * flag.
 */
#include "shell/file_clipboard.h"

#include <QFile>

#include "shell/desktop_launch.h"

QMimeData* FileListMimeData(const std::vector<std::string>& paths, bool cut) {
  if (paths.empty()) return nullptr;
  QByteArray uriList;
  QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
  QString text;
  for (const std::string& p : paths) {
    const QByteArray uri = FileUri(p).toLatin1();
    uriList += uri + "\r\n";
    gnome += '\n' + uri;
    if (!text.isEmpty()) text += u'\n';
    text += QFile::decodeName(QByteArray(p.data(), static_cast<qsizetype>(p.size())));
  }
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/uri-list"), uriList);
  data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
  if (cut) data->setData(QStringLiteral("application/x-kde-cutselection"), QByteArrayLiteral("1"));
  data->setText(text);
  return data;
}
