// The user's number, date and time conventions, read from the C library's locale data
// (LANG / LC_* of the environment). Formatting and the filter language's numbers use it.
#pragma once

#include <string>

struct TFormatSettings {
  std::u16string ThousandSeparator = u",";
  std::u16string DecimalSeparator = u".";
  std::string Grouping = "\3";  // group sizes as the C library gives them (last repeats)
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  std::string ShortDateFormat = "%m/%d/%Y";  // strftime patterns
  std::string LongTimeFormat = "%H:%M:%S";
  std::string LocaleName = "C";  // for strftime with the locale's month names and AM/PM
};

// The conventions of the environment's locale, read once. In the C/POSIX locale (no
// conventions chosen at all) the English ones above are used, so that counts still get
// thousands separators.
const TFormatSettings& UserFormatSettings();

// Reads the conventions of one named locale ("" = the environment's); false when the
// locale is not installed.
bool ReadFormatSettings(const char* localeName, TFormatSettings& out);
