// OK and Cancel at the bottom right of a settings dialog: OK is the default button,
// Escape answers Cancel, and both captions come from the translation lookup.
#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

// The box, with its buttons named btnOK and btnCancel. OK calls the dialog's accept()
// unless the dialog connects its own handler instead (`ownOk`); Cancel calls reject().
QDialogButtonBox* MakeOkCancel(QDialog* dialog, bool ownOk = false);
QPushButton* OkButton(QDialogButtonBox* box);
// Says the two captions again in the language in use.
void TranslateOkCancel(QDialogButtonBox* box);
