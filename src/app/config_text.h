// Free texts in the configuration file (the filter boxes and the search and filter
// histories). Plain ASCII is stored as it is; any other text is stored as "{UTF8}:"
// followed by its UTF-8 bytes in lower-case hexadecimal, so that the file stays plain
// ASCII and reads the same on every system, whatever its character set.
#pragma once

#include <string>
#include <string_view>

std::string EncodeConfigText(std::u16string_view text);
// "{UTF8}:" (exactly so, case-sensitive) is decoded; a pair that is not hexadecimal gives
// the byte 0 and an odd last digit is ignored. Anything else is taken as UTF-8 as it is.
std::u16string DecodeConfigText(std::string_view stored);
