// The scan's progress as one line on a terminal that rewrites itself in place:
// "quorvel: scanning: 42%, 1,234,567 files, 8,901 folders". It appears only once a scan
// has run for a second, changes at most four times a second, and is erased when the scan
// ends, so a quick run prints nothing and a slow one leaves no trace among the lines
// that follow.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/scan_orchestration.h"

class TScanProgressLine {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  using TWrite = std::function<void(std::string_view)>;

  // `write` puts text on the terminal as it is (it holds "\r" to return to the line's
  // start).
  explicit TScanProgressLine(TWrite write, TClock clock = &std::chrono::steady_clock::now);

  // The hooks for TScanOrchestrator::Run, asked for when the scan starts: Progress keeps
  // the latest figures, Idle draws them.
  TScanWaitHooks Hooks();
  void Report(const TAggregateProgress& progress);
  void Tick();
  // Blanks the line and returns to its start; nothing when nothing was drawn.
  void Erase();

 private:
  TWrite FWrite;
  TClock FClock;
  std::chrono::steady_clock::time_point FStart, FLastDrawn;
  TAggregateProgress FLatest{};
  bool FHaveReport = false;
  std::string FShown;  // the text on the line now
};
