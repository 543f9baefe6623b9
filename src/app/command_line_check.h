// Whether a command line can be carried out, decided before anything runs: every
// option is known, the options that need a value have one of their kind, numbers parse,
// filters parse, and the start-up commands stand first. A mistake ends the program with
// one line naming the fix instead of a run that quietly does something else (a typo
// ignored, `--export out.csv` writing a file called "1" and scanning out.csv).
#pragma once

#include <string>
#include <string_view>

#include "app/clparameters.h"

// The first problem of `commandLine`, as one line for standard error; empty when there
// is none.
std::string CommandLineProblem(const TCommandLine& commandLine);

// The known option an unknown name most likely meant (a letter wrong, missing, extra or
// swapped, the start of a name, or a part of a long one), or empty when none is close.
std::string ClosestOptionName(std::string_view unknown);
