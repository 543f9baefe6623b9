#include "base/translate.h"

std::u16string Translate(std::u16string_view builtIn) { return std::u16string(builtIn); }
