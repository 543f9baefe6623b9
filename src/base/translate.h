// Translation lookup for built-in texts, keyed by the built-in (Simplified Chinese) text.
//
// Every user-visible text passes through Translate. Until a catalogue is loaded, and for
// a text the loaded catalogue does not translate, the built-in text comes back
// unchanged. The catalogue is chosen at start-up (and again when the user picks another
// language); lookups may come from any thread and always see one whole catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::u16string Translate(std::u16string_view builtIn);

// Makes <localeFolder>/<languageCode>/LC_MESSAGES/quorvel.mo the catalogue in use.
// False, with the built-in texts in use, when there is none or it is damaged (`error`
// then says why, empty for a missing file).
bool LoadTranslation(const std::string& localeFolder, const std::string& languageCode, std::string* error = nullptr);
// Back to the built-in texts.
void UnloadTranslation();
// The catalogue's file for a language.
std::string TranslationFile(const std::string& localeFolder, const std::string& languageCode);

// A UTF-8 text of another component in the catalogue in use ("context\x04text" with a
// context), for the window toolkit's own texts; nothing when it is not translated.
std::optional<std::string> TranslateUtf8(std::string_view original);
