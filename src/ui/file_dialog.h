// The window's file dialogs. Qt's own dialog names each file's type, and for a file
// whose name says nothing it reads the file's first bytes to find out; a file in /proc
// or /sys (or a device) can block that read for ever and the window with it. Our
// dialogs name types by the file name alone.
#pragma once

#include <QFileDialog>

// A file dialog on `folder` whose listing never opens the files it lists.
QFileDialog* NewFileDialog(QWidget* parent, const QString& caption = {}, const QString& folder = {},
                           const QString& filter = {});
