// The Language dialog: one entry per catalogue folder, named from the language table,
// the current language chosen. OK leaves the chosen code in SelectedLanguageCode.
#pragma once

#include <QDialog>
#include <string>

#include "app/language_table.h"

class QComboBox;
class QLabel;

class TfrmSelectLanguage : public QDialog {
 public:
  explicit TfrmSelectLanguage(QWidget* owner);
  // Offers the folders of `localeFolder`, with `currentCode`'s entry chosen.
  void SetupLanguages(const std::string& localeFolder, const std::string& currentCode);

  // Empty until OK, and after OK with no entry chosen.
  std::string SelectedLanguageCode;

 private:
  QLabel* lblLanguage = nullptr;
  QComboBox* cbLanguage = nullptr;
  TLanguageChoice FChoice;
};
