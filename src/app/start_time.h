// The moment a run started. Taken once, just before the headless decision, so that the
// placeholders of every output name of one run expand to the same stamp.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/local_time.h"

// Takes the start time now (local time). Later calls take it again; start-up calls it
// once.
void TakeStartTime();
// The start time as a local date-time value, and as calendar parts.
TDateTime StartTime();
const std::tm& StartTimeParts();

// `pattern` with %d/%t replaced by the start date and time (ExpandNamePlaceholders).
std::string ExpandOutputName(std::string_view pattern);
