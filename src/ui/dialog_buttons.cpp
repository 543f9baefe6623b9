/*
 * Builds the OK and Cancel box for a dialog, names its buttons, makes OK the default and wires
 * both buttons to the dialog. The captions are set through TranslateOkCancel, so calling that
 * again later re-captions the same box.
 */
#include "ui/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/ui_text.h"

QDialogButtonBox* MakeOkCancel(QDialog* dialog, bool ownOk) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  box->button(QDialogButtonBox::Ok)->setDefault(true);
  // With ownOk set, the dialog must connect accepted itself, or OK does nothing.
  if (!ownOk) QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  TranslateOkCancel(box);
  return box;
}

QPushButton* OkButton(QDialogButtonBox* box) { return box->button(QDialogButtonBox::Ok); }

void TranslateOkCancel(QDialogButtonBox* box) {
  box->button(QDialogButtonBox::Ok)->setText(Tr(u"确定"));
  box->button(QDialogButtonBox::Cancel)->setText(Tr(u"取消"));
}
