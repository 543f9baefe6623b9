/*
 * Joins Qt's own translation lookup to the application's catalogue. A single translator object,
 * parented to the application, answers Qt's requests by joining context and source text with a
 * 0x04 byte and looking that key up. SwitchLanguage loads a new catalogue and then reinstalls that
 * same object.
 */
#include "ui/catalogue_translator.h"

#include <QCoreApplication>
#include <string>

#include "app/debugutils.h"
#include "base/translate.h"

QString TCatalogueTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
  if (!context || !sourceText) return {};
  // Disambiguation and the plural count are ignored; a null QString makes Qt fall back to the
  // source text.
  const auto found = TranslateUtf8(std::string(context) + '\x04' + sourceText);
  return found ? QString::fromStdString(*found) : QString();
}

namespace {

TCatalogueTranslator* Translator() {
  // Lives as long as the application.
  static TCatalogueTranslator* translator = new TCatalogueTranslator(QCoreApplication::instance());
  return translator;
}

}  // namespace

void InstallCatalogueTranslator() {
  static bool installed = false;
  if (!installed) installed = QCoreApplication::installTranslator(Translator());
}

bool SwitchLanguage(const std::string& localeFolder, const std::string& languageCode) {
  std::string error;
  const bool loaded = LoadTranslation(localeFolder, languageCode, &error);
  if (!error.empty()) LogLine("Translation: " + error);
  // Installing the translator again is what makes Qt tell every widget.
  QCoreApplication::removeTranslator(Translator());
  QCoreApplication::installTranslator(Translator());
  return loaded;
}
