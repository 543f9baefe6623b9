// The window toolkit's own texts (message box buttons, text box menus, file dialogs)
// from the catalogue in use: Qt asks a QTranslator by context and text, which is how
// the catalogue keys them ("context" 0x04 "text"). Our own texts go through Translate.
#pragma once

#include <QTranslator>

class TCatalogueTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};

// Puts the translator in place once (the catalogue itself was loaded at start-up).
void InstallCatalogueTranslator();

// Makes `languageCode`'s catalogue the one in use, for our texts and the toolkit's, and
// lets every window know (each re-applies its captions on QEvent::LanguageChange).
// False when the language has no catalogue: the built-in texts show then.
bool SwitchLanguage(const std::string& localeFolder, const std::string& languageCode);
