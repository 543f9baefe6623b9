// The folder picker of the Select Folder entry and of Select Multiple's Add Folder: a
// folder dialog that answers later through `chosen`, so that no event loop of its own
// runs inside the handler that asked. Cancel calls nothing.
#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

QFileDialog* PickFolder(QWidget* owner, const QString& startFolder, std::function<void(const QString&)> chosen);
