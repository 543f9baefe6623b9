#include "ui/message_box.h"

#include "ui/ui_text.h"

QMessageBox* ShowMessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon) {
  auto* box = new QMessageBox(icon, QStringLiteral("Quorvel"), QString(), QMessageBox::Ok, owner);
  box->setObjectName(QStringLiteral("MessageDlg"));
  const char16_t* heading = icon == QMessageBox::Critical      ? u"错误"
                            : icon == QMessageBox::Warning     ? u"警告"
                            : icon == QMessageBox::Information ? u"信息"
                                                               : u"确认";
  box->setText(Tr(heading));
  box->setInformativeText(text);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Over a dialog the box keeps the dialog from closing under it; over the window it
  // leaves the window usable.
  box->setWindowModality(owner && owner->isWindow() && !owner->inherits("QMainWindow") ? Qt::WindowModal
                                                                                        : Qt::NonModal);
  box->show();
  return box;
}
