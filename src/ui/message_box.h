// The one message box of the window and its dialogs: the title is the program's, the
// heading says what kind of message it is, the text follows. It is shown beside its
// owner and never waited for, so no event loop runs inside the handler that reports.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

QMessageBox* ShowMessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon);
