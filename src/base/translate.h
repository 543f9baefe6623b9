// Translation lookup for built-in texts, keyed by the built-in (Simplified Chinese) text.
//
// Every user-visible text of the core passes through Translate. Until a catalogue for the
// chosen language is loaded the built-in text comes back unchanged.
#pragma once

#include <string>
#include <string_view>

std::u16string Translate(std::u16string_view builtIn);
