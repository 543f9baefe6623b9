#include "ui/qt_message_log.h"

#include <QtGlobal>
#include <QString>

#include <cstdio>
#include <string>

#include "app/debugutils.h"

namespace {

void LogQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  LogLine("Qt: " + message.toStdString());
  // Qt ends the process after a fatal message; that one reason is worth showing.
  if (type == QtFatalMsg) std::fprintf(stderr, "quorvel: Qt: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

void RouteQtMessagesToLog() { qInstallMessageHandler(&LogQtMessage); }
