#include "app/start_time.h"

#include <mutex>

#include "base/output_name.h"

namespace {

std::mutex gLock;
bool gTaken = false;
std::tm gParts{};
TDateTime gValue = 0;

void TakeLocked() {
  const time_t now = std::time(nullptr);
  localtime_r(&now, &gParts);
  int32_t day = 0;
  TryEncodeDate(gParts.tm_year + 1900, gParts.tm_mon + 1, gParts.tm_mday, day);
  gValue = day + (gParts.tm_hour * 3600 + gParts.tm_min * 60 + gParts.tm_sec) / kSecondsPerDay;
  gTaken = true;
}

}  // namespace

void TakeStartTime() {
  std::lock_guard<std::mutex> hold(gLock);
  TakeLocked();
}

// A caller that asks before start-up took the time gets the moment of its first question,
// and from then on always the same one.
TDateTime StartTime() {
  std::lock_guard<std::mutex> hold(gLock);
  if (!gTaken) TakeLocked();
  return gValue;
}

const std::tm& StartTimeParts() {
  std::lock_guard<std::mutex> hold(gLock);
  if (!gTaken) TakeLocked();
  return gParts;
}

std::string ExpandOutputName(std::string_view pattern) {
  return ExpandNamePlaceholders(pattern, StartTimeParts());
}
