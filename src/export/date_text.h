// Time stamps as text. Records hold UTC; views and exports show local time.
#pragma once

#include <string>

#include "platform/local_time.h"
#include "platform/locale_settings.h"

// Local time of a UTC time stamp, with the daylight-saving rule of that date; 0 (the
// zero date-time) when it cannot be converted, e.g. before the year 1601.
TDateTime UtcToLocal(TDateTime value);

// "Modified" column text: the locale's short date and long time of the local time, or
// the empty text when the local value's day part is 0 (no date).
std::u16string ViewDateTimeText(TDateTime utc, const TFormatSettings& fs = UserFormatSettings());

// Export form yyyy/mm/dd HH:nn:ss with the locale's date and time separators, of the
// value as given (the export decides whether it converts first). A value outside the
// years 1 to 9999 is written as the zero date-time.
std::u16string ExportDateTimeText(TDateTime value, const TFormatSettings& fs = UserFormatSettings());
// The same text appended to `out` as UTF-8, for writers of millions of rows. The
// separators are ASCII (the locale's are always one of "/-.:, ").
void AppendExportDateTime(std::string& out, TDateTime value, char dateSeparator, char timeSeparator);
