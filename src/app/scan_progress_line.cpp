#include "app/scan_progress_line.h"

#include "base/name_codec.h"
#include "export/value_format.h"

namespace {

constexpr std::chrono::milliseconds kQuietStart{1000};
constexpr std::chrono::milliseconds kRedrawEvery{250};

std::string ProgressText(const TAggregateProgress& p) {
  std::string text = "quorvel: scanning:";
  // A folder walk cannot know its end: it reports no percent.
  if (p.Percent > 0) text += " " + std::to_string(p.Percent) + "%,";
  text += " " + NameToBytes(FormatCount(p.Files)) + " files, " + NameToBytes(FormatCount(p.Folders)) + " folders";
  return text;
}

// Columns on the terminal: UTF-8 characters, not bytes (a locale's group separator
// may be one of several bytes).
size_t Columns(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

TScanProgressLine::TScanProgressLine(TWrite write, TClock clock)
    : FWrite(std::move(write)), FClock(std::move(clock)), FStart(FClock()) {}

TScanWaitHooks TScanProgressLine::Hooks() {
  FStart = FClock();  // the scan starts now
  TScanWaitHooks hooks;
  hooks.Progress = [this](const TAggregateProgress& p) { Report(p); };
  hooks.Idle = [this] { Tick(); };
  return hooks;
}

void TScanProgressLine::Report(const TAggregateProgress& progress) {
  FLatest = progress;
  FHaveReport = true;
}

void TScanProgressLine::Tick() {
  const auto now = FClock();
  if (!FHaveReport || now - FStart < kQuietStart) return;
  if (!FShown.empty() && now - FLastDrawn < kRedrawEvery) return;
  const std::string text = ProgressText(FLatest);
  if (text == FShown) return;
  // A shorter line than the last one is padded, so nothing of the old one remains.
  std::string line = "\r" + text;
  if (Columns(text) < Columns(FShown)) line.append(Columns(FShown) - Columns(text), ' ');
  FWrite(line);
  FShown = text;
  FLastDrawn = now;
}

void TScanProgressLine::Erase() {
  if (FShown.empty()) return;
  FWrite("\r" + std::string(Columns(FShown), ' ') + "\r");
  FShown.clear();
}
