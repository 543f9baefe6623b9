/*
 * Hands paths to the desktop. FileUri percent-encodes a path byte by byte. OpenWithDesktop and
 * OpenTerminalIn start detached processes. ShowItemsInFileManager sends the URIs over the session
 * bus without waiting, and runs the fallback when there is no bus or the call fails.
 */
#include "shell/desktop_launch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <cstdlib>

#include "platform/process_start.h"

QString FileUri(const std::string& path) {
  // By bytes: a name that is not UTF-8 must not pass through a text conversion.
  static const char kHex[] = "0123456789ABCDEF";
  QString uri = QStringLiteral("file://");
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += QLatin1Char(static_cast<char>(c));
    } else {
      uri += QLatin1Char('%');
      // High nibble first, then the low one: a space (0x20) becomes %20.
      uri += QLatin1Char(kHex[c >> 4]);
      uri += QLatin1Char(kHex[c & 15]);
    }
  }
  return uri;
}

bool OpenWithDesktop(const std::string& path) { return StartDetachedProcess({"xdg-open", path}); }

void ShowItemsInFileManager(const std::vector<std::string>& items, QObject* context, std::function<void()> fallback) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    fallback();
    return;
  }
  QStringList uris;
  for (const std::string& item : items) uris << FileUri(item);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The empty second argument is the startup id that ShowItems takes after the URI list.
  call << uris << QString();
  // A file manager that is started on demand may take a while; the window goes on.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 20000), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [fallback = std::move(fallback)](QDBusPendingCallWatcher* w) {
                     // A timeout also arrives as an error, so an unanswered call ends in the
                     // fallback.
                     if (w->isError()) fallback();
                     w->deleteLater();
                   });
}

bool OpenTerminalIn(const std::string& folder) {
  if (const char* terminal = std::getenv("TERMINAL"); terminal && *terminal)
    if (StartDetachedProcessIn({terminal}, folder)) return true;
  return StartDetachedProcessIn({"x-terminal-emulator"}, folder);
}
