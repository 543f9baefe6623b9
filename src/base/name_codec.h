// Linux names are bytes; the store keeps UTF-16. A name is decoded as UTF-8, and every
// byte that is not part of valid UTF-8 becomes the lone surrogate U+DC00 + byte, so that
// encoding back gives exactly the bytes the name had. A name is never lost or altered.
#pragma once

#include <string>
#include <string_view>

std::u16string NameFromBytes(std::string_view bytes);
std::string NameToBytes(std::u16string_view name);
// NameToBytes appended to `out`, for writers of millions of names.
void AppendNameBytes(std::string& out, std::u16string_view name);
