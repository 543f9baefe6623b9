/*
 * A modal dialog with a label and a fixed-choice combo box of languages. SetupLanguages adds one
 * item per FChoice entry in the same order, so the chosen item's index picks the entry whose code
 * OK stores.
 */
#include "ui/language_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialog_buttons.h"
#include "ui/ui_text.h"

TfrmSelectLanguage::TfrmSelectLanguage(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSelectLanguage"));
  setModal(true);
  lblLanguage = new QLabel(this);
  lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
  cbLanguage = new QComboBox(this);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  cbLanguage->setEditable(false);
  cbLanguage->setMinimumWidth(260);
  lblLanguage->setBuddy(cbLanguage);
  QDialogButtonBox* buttons = MakeOkCancel(this, true);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    const int i = cbLanguage->currentIndex();
    // With no item chosen, the index is -1 and the code stays empty.
    SelectedLanguageCode = i >= 0 ? FChoice.Entries[static_cast<size_t>(i)].Code() : std::string();
    accept();
  });

  auto* row = new QHBoxLayout;
  row->addWidget(lblLanguage);
  row->addWidget(cbLanguage, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addStretch(1);
  layout->addWidget(buttons);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setWindowTitle(Tr(u"语言"));
  lblLanguage->setText(Tr(u"语言"));
}

void TfrmSelectLanguage::SetupLanguages(const std::string& localeFolder, const std::string& currentCode) {
  FChoice = LanguageChoice(LanguageFolders(localeFolder), currentCode);
  cbLanguage->clear();
  for (const TLanguageEntry& e : FChoice.Entries) cbLanguage->addItem(QString::fromStdString(e.Text));
  cbLanguage->setCurrentIndex(FChoice.Selected);
}
