/*
 * Holds the language table as fixed "code name" lines, copied once into a static vector, and
 * answers every lookup by a linear case-insensitive scan over it. CodeOf and NameOf split a line
 * at its first blank; FindLanguageLine gives the line index that LanguageCaptionSuffix,
 * TLanguageEntry::Code and LanguageChoice read back. LanguageChoice turns a list of folder names
 * into the dialog's entries and picks the one for the current code.
 */
#include "app/language_table.h"

#include <algorithm>
#include <filesystem>

#include "base/ascii_case.h"

namespace {

const char* const kLines[] = {
    "",
    "aa Afar", "ab Abkhazian", "ae Avestan", "af Afrikaans", "ak Akan", "am Amharic", "an Aragonese",
    "ar Arabic", "as Assamese", "av Avaric", "ay Aymara", "az Azerbaijani", "ba Bashkir", "be Belarusian",
    "bg Bulgarian", "bh Bihari", "bi Bislama", "bm Bambara", "bn Bengali", "bo Tibetan", "br Breton",
    "bs Bosnian", "ca Catalan", "ce Chechen ", "ch Chamorro", "co Corsican", "cr Cree", "cs Czech",
    "cu Church Slavic", "cv Chuvash", "cy Welsh", "da Danish ", "de German", "de_AT Austrian German",
    "de_CH Swiss German", "dv Divehi", "dz Dzongkha", "ee Ewe", "el Greek", "en English",
    "en_AU Australian English", "en_CA Canadian English", "en_GB British English", "en_US American English",
    "eo Esperanto", "es Spanish", "es_GL Galician", "et Estonian", "eu Basque", "fa Persian", "ff Fulah",
    "fi Finnish", "fj Fijian", "fo Faroese", "fr French", "fr_BE Walloon", "fy Western Frisian", "ga Irish",
    "gd Scottish Gaelic", "gl Galician", "gn Guarani", "gu Gujarati", "gv Manx", "ha Hausa", "he Hebrew",
    "hi Hindi ", "ho Hiri Motu", "hr Croatian", "ht Haitian", "hu Hungarian", "hy Armenian", "hz Herero",
    "ia Interlingua", "id Indonesian", "ie Interlingue", "ig Igbo", "ii Sichuan Yi", "ik Inupiaq", "io Ido",
    "is Icelandic", "it Italian", "iu Inuktitut", "ja Japanese", "jv Javanese", "ka Georgian", "kg Kongo",
    "ki Kikuyu", "kj Kuanyama", "kk Kazakh", "kl Kalaallisut", "km Khmer", "kn Kannada", "ko Korean",
    "kr Kanuri", "ks Kashmiri", "ku Kurdish", "kv Komi", "kw Cornish", "ky Kirghiz", "la Latin",
    "lb Luxembourgish", "lg Ganda", "li Limburgish", "ln Lingala", "lo Lao", "lt Lithuanian",
    "lu Luba-Katanga", "lv Latvian", "me Montenegrin", "mg Malagasy", "mh Marshallese", "mi Maori",
    "mk Macedonian", "ml Malayalam", "mn Mongolian", "mo Moldavian", "mr Marathi", "ms Malay", "mt Maltese",
    "my Burmese", "na Nauru", "nb Norwegian Bokmal", "nd North Ndebele", "ne Nepali", "ng Ndonga", "nl Dutch",
    "nl_BE Flemish", "nn Norwegian Nynorsk", "no Norwegian", "nr South Ndebele", "nv Navajo", "ny Chichewa",
    "oc Occitan", "oj Ojibwa", "om Oromo", "or Oriya", "os Ossetian", "pa Punjabi", "pi Pali", "pl Polish ",
    "ps Pashto", "pt Portuguese ", "pt_BR Brazilian Portuguese", "qu Quechua", "rm Romansh", "rn Kirundi",
    "ro Romanian", "ru Russian", "rw Kinyarwanda", "sa Sanskrit", "sc Sardinian", "sd Sindhi",
    "se Northern Sami", "sg Sango", "si Sinhala", "sk Slovak", "sl Slovenian", "sm Samoan ", "sn Shona",
    "so Somali", "sq Albanian", "sr Serbian", "ss Swati", "st Southern Sotho ", "su Sundanese ", "sv Swedish",
    "sw Swahili", "ta Tamil", "te Telugu", "tg Tajik", "th Thai", "ti Tigrinya", "tk Turkmen", "tl Tagalog",
    "tn Tswana", "to Tonga", "tr Turkish", "ts Tsonga", "tt Tatar ", "tw Twi", "ty Tahitian", "ug Uighur",
    "uk Ukrainian", "ur Urdu", "uz Uzbek", "ve Venda ", "vi Vietnamese", "vo Volapuk", "wa Walloon",
    "wo Wolof", "xh Xhosa", "yi Yiddish", "yo Yoruba", "za Zhuang", "zh Chinese", "zu Zulu",
    "zh_CHS Chinese - Simplified", "zh_CHT Chinese - Traditional",
};

// Text before the first blank; a line without a blank is all code.
std::string_view CodeOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// May keep a trailing blank, as in "ce Chechen "; empty when the line has no blank.
std::string_view NameOf(std::string_view line) {
  const size_t blank = line.find(' ');
  return blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
}

}  // namespace

const std::vector<std::string>& LanguageTable() {
  static const std::vector<std::string> table(std::begin(kLines), std::end(kLines));
  return table;
}

int FindLanguageLine(std::string_view code) {
  const std::vector<std::string>& table = LanguageTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (!table[i].empty() && AsciiEqualNoCase(CodeOf(table[i]), code)) return static_cast<int>(i);
  return -1;
}

std::string LanguageCaptionSuffix(std::string_view code) {
  const int line = FindLanguageLine(code);
  // The code is kept as given, not in the table's spelling: "DE" gives "DE German". The blank
  // added here and any at the name's end are trimmed below; an empty code leaves only blanks and
  // returns an empty string.
  std::string text = std::string(code) + " ";
  if (line >= 0) text += NameOf(LanguageTable()[static_cast<size_t>(line)]);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TLanguageEntry::Code() const {
  // Folder "EN" finds the table line for "en" and so sets "en"; a folder the table does not name
  // sets its own name.
  return TableLine >= 0 ? std::string(CodeOf(LanguageTable()[static_cast<size_t>(TableLine)])) : Folder;
}

TLanguageChoice LanguageChoice(const std::vector<std::string>& folders, std::string_view currentCode) {
  const std::vector<std::string>& table = LanguageTable();
  TLanguageChoice choice;
  for (const std::string& folder : folders) {
    // The empty check comes first so folder[0] is never read from an empty name.
    if (folder.empty() || folder[0] == '.') continue;
    TLanguageEntry entry;
    entry.Folder = folder;
    entry.TableLine = FindLanguageLine(folder);
    if (entry.TableLine >= 0) {
      const std::string_view line = table[static_cast<size_t>(entry.TableLine)];
      // The name is cut to 255 characters and the code shown in the table's spelling, so folder
      // "EN" reads "English (en)".
      entry.Text = std::string(NameOf(line).substr(0, 255)) + " (" + std::string(CodeOf(line)) + ")";
      // A later match overwrites an earlier one, so after this loop the last matching entry is
      // selected.
      if (AsciiEqualNoCase(CodeOf(line), currentCode)) choice.Selected = static_cast<int>(choice.Entries.size());
    } else {
      entry.Text = "(" + folder + ")";
    }
    choice.Entries.push_back(std::move(entry));
  }
  // An entry that shows the current code exactly wins over one found by letter case.
  const std::string exact = "(" + std::string(currentCode) + ")";
  // This pass takes the first entry whose text contains "(code)" exactly and overrides the pass
  // above. It is the only way an unnamed folder gets selected: folder "xx" shows "(xx)" and is
  // chosen when the current code is "xx". An empty current code skips the pass.
  for (size_t i = 0; i < choice.Entries.size() && !currentCode.empty(); ++i)
    if (choice.Entries[i].Text.find(exact) != std::string::npos) {
      choice.Selected = static_cast<int>(i);
      break;
    }
  return choice;
}

std::vector<std::string> LanguageFolders(const std::string& localeFolder) {
  std::vector<std::string> folders;
  std::error_code ec;
  // As in DefaultLanguageCode: a missing folder sets ec and yields an empty list; an entry whose
  // type cannot be read is left out.
  for (std::filesystem::directory_iterator it(localeFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) folders.push_back(it->path().filename().string());
  }
  // Listing order differs between file systems; name order shows the same list everywhere.
  std::sort(folders.begin(), folders.end());
  return folders;
}
