/*
 * Picks a start-up language from the locale environment variables and the sub-folders of the
 * catalogue folder, comparing folder names in lower case.
 */
#include "app/language_code.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/ascii_case.h"
#include "platform/program_path.h"

namespace {

std::string Lower(std::string_view s) { return AsciiLowered(s); }

}  // namespace

std::string UserLocaleName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string name = v;
    // "de_DE.UTF-8@euro" becomes "de_DE"; an empty variable is passed over, but C or POSIX ends
    // the search.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return {};
    return name;
  }
  return {};
}

std::string DefaultLanguageCode(const std::string& localeFolder, std::string_view localeName) {
  const std::string locale = Lower(localeName);
  // "de_de" gives language "de"; a locale without '_' is its own language.
  const std::string language = locale.substr(0, locale.find('_'));
  if (language.empty()) return "en";

  std::vector<std::string> folders;
  std::error_code ec;
  // A missing or unreadable folder sets ec, so nothing is listed and the result is "en"; an entry
  // whose type cannot be read is left out.
  for (std::filesystem::directory_iterator it(localeFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) folders.push_back(it->path().filename().string());
  }
  // Listing order differs between file systems; name order makes the choice repeatable.
  std::sort(folders.begin(), folders.end());
  for (const std::string& f : folders)
    if (Lower(f) == locale) return f;
  for (const std::string& f : folders)
    if (Lower(f).starts_with(language)) return f;
  return "en";
}

std::string ProgramLocaleFolder() {
  // Beside the program (a build, a portable copy), else where an installation put them.
  const std::string beside = ExecutableFolder() + "/locale";
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
#ifdef QV_INSTALLED_LOCALE
  if (std::filesystem::is_directory(QV_INSTALLED_LOCALE, ec)) return QV_INSTALLED_LOCALE;
#endif
  // The path beside the program is returned even when it does not exist; listing it then finds no
  // folders.
  return beside;
}
