// A run without the window: `quorvel [options] TARGET...` scans the targets (several
// are several sources of one scan) and writes what the options ask for, in a fixed
// order, or dumps one target's Master File Table instead of scanning it.
//
// The outputs form a table (THeadlessOutput); each export plugs in as one row. A row
// without a writer is an output this build cannot make yet: asking for it fails the run
// rather than ending quietly with nothing written. The run succeeds (status 0) only when
// everything asked for was written; otherwise it stops at the first failure with a
// one-line reason and status 1, or 2 when the command line asks for the impossible (no
// target, a dump of several).
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/clparameters.h"
#include "app/scan_orchestration.h"
#include "app/scan_progress_line.h"
#include "app/scan_results.h"
#include "app/startup.h"
#include "app/startup_settings.h"
#include "export/file_types_export.h"
#include "tree/result_tree.h"
#include "treemap/treemap_text.h"

// What an output is made from: the scan's results, the tree in the order the command
// line asked for (`sortby`).
struct THeadlessContext {
  const TStartupSettings& Settings;
  TScanResults& Results;  // the stores (empty slots are skipped), figures, tree, statistics
  const std::tm& StartTime;        // for the %d/%t placeholders of the file names
  std::string ConfigFilePath;      // read only; a headless run writes no settings
  TTreemapTextPainter* TreemapText = nullptr;  // draws the treemap's names; nil: none
  TDescribeExtension Describe;  // the system's names of file types; nil: none
};

// Writes one output from the file name as given; returns the names of the files
// actually written (one per source for some). Throws with the reason on failure.
using THeadlessWriter = std::function<std::vector<std::string>(THeadlessContext&, const std::string& given)>;

struct THeadlessOutput {
  std::string_view Option;              // the command-line option that asks for it
  std::string_view What;                // for messages: "the CSV export"
  std::string TStartupSettings::*File;  // the setting holding its file name
  THeadlessWriter Write;                // nil: not available in this build
};

struct THeadlessOutcome {
  int ExitStatus = 0;
  std::string Message;               // one line: why the run failed
  std::vector<std::string> Written;  // the files written, in order
  // One line each for standard error about a run that succeeded with an incomplete
  // result (folders that could not be read).
  std::vector<std::string> Notes;
};

// Everything the run asks of the machine; tests replace parts.
struct THeadlessEnvironment {
  TScanEnvironment Scan;  // the source list, device access, the helper's command
  // The text engine for the treemap's names, made only when a picture is asked for
  // (it needs a font engine); nil draws pictures without names.
  std::function<TTreemapTextPainter*()> TreemapText;
  // The system's names of file types, for the file-types export.
  TDescribeExtension DescribeExtension;
  // Shows the scan's progress while it runs and is erased after it; nil shows nothing.
  TScanProgressLine* Progress = nullptr;
  // Takes the scan's results once the run is over (its outputs written or failed), so a
  // program about to end can leave their memory to the system instead of giving it back
  // entry by entry. Nil: the run frees them before it returns.
  std::function<void(std::unique_ptr<TScanResults>)> KeepResults;
};

// ProcessCommandLine for a run without window: resolves every plain argument, then
// either dumps the Master File Table (`dumpmftfile`) or scans and writes `outputs` in
// their order. `startup` gives the settings, the start time and the configuration file.
THeadlessOutcome RunHeadless(const TStartup& startup, const TCommandLine& commandLine,
                             const std::vector<THeadlessOutput>& outputs, const THeadlessEnvironment& environment);
