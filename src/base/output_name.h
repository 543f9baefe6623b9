// Names of the files a run writes (exports, treemap images, MFT dumps), as given on the
// command line: "%d" stands for the run's start date and "%t" for its start time, so
// that every file of one run carries the same stamp.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Every "%d" (or "%D") becomes the date as yyyymmdd and every "%t" (or "%T") the time
// as HHnnss (00-23 hours). Nothing else changes.
std::string ExpandNamePlaceholders(std::string_view pattern, const std::tm& start);

// Creates the missing folders above `fileName` so that it can be written. A failure is
// not reported: the write itself then fails and says why.
void CreateOutputFolder(const std::string& fileName);
