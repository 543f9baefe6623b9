// What --help and --version print. The help is made from the option table, so every
// option appears in it with its value form, meaning and default.
#pragma once

#include <string>

std::string CommandLineHelp();
std::string VersionText();
