/*
 * Toggles a preview of one file over the session bus, trying the older previewer interface only
 * when the call to the newer one fails.
 */
#include "shell/quick_preview.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <functional>

#include "shell/desktop_launch.h"

namespace {

void Call(QDBusConnection bus, const QString& name, const QVariant& window, const QString& uri, QObject* context,
          std::function<void()> onError) {
  // The path follows from the name, e.g. "org.gnome.NautilusPreviewer2" becomes
  // "/org/gnome/NautilusPreviewer2"; the interface shares the name.
  const QString path = u'/' + QString(name).replace(u'.', u'/');
  QDBusMessage call = QDBusMessage::createMethodCall(name, path, name, QStringLiteral("ShowFile"));
  call << uri << window << true;
  // Parenting the watcher to `context` and tying the handler to it means nothing runs once context
  // is destroyed; the call times out after 20 seconds.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 20000), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [onError = std::move(onError)](QDBusPendingCallWatcher* w) {
                     if (w->isError() && onError) onError();
                     w->deleteLater();
                   });
}

}  // namespace

void TogglePreview(const std::string& path, QObject* context) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const QString uri = FileUri(path);
  Call(bus, QStringLiteral("org.gnome.NautilusPreviewer2"), QVariant(QString()), uri, context, [bus, uri, context] {
    Call(bus, QStringLiteral("org.gnome.NautilusPreviewer"), QVariant(0), uri, context, {});
  });
}
