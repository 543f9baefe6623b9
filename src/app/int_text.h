// Integer texts as options and configuration values write them.
#pragma once

#include <cstdint>
#include <string_view>

// Decimal with an optional sign, or hexadecimal after "$" or "0x"; blanks around the
// number are allowed. False for anything else, and for a value outside int64.
bool TryParseInteger(std::string_view text, int64_t& value);

// The value, or `fallback` when the text is not a number or lies outside [lo, hi].
int64_t IntegerOr(std::string_view text, int64_t fallback, int64_t lo = INT32_MIN,
                  int64_t hi = INT32_MAX);
