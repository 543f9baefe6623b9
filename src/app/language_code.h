// The language the program starts in when the configuration names none: the user's
// locale, if the program ships a catalogue for it, else English.
#pragma once

#include <string>
#include <string_view>

// The user's message locale without encoding and modifier ("de_DE", "zh_CN"), from
// LC_ALL, LC_MESSAGES or LANG, whichever is set first; empty for C and POSIX.
std::string UserLocaleName();

// The catalogue folder (a sub-folder of `localeFolder`) for `localeName`: the folder
// named exactly like the locale ("zh_TW" for zh_TW), else the first folder, in name
// order, whose name begins with its language ("de" finds "de" or "de_DE"), both without
// regard to case. "en" when none fits or the locale is empty.
std::string DefaultLanguageCode(const std::string& localeFolder, std::string_view localeName);

// The catalogues shipped with the program: the folder "locale" beside it, else the
// installed one.
std::string ProgramLocaleFolder();
