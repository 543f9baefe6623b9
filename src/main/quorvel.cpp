// quorvel: the command line without a window.
//
//   quorvel [--option=value ...] TARGET...
//
// TARGET is a folder or a drive's mount point, an NTFS image or block device, a .mft
// dump or an exported .csv/.tsv file. The run scans it and writes what the options ask
// for (the MFT dump with --dumpmftfile, which replaces the scan). The exit status is 0
// when everything asked for was written, 1 when a scan or a write failed and 2 when the
// command line is wrong, each failure with a one-line reason on standard error.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/clparameters.h"
#include "app/command_line_check.h"
#include "app/command_line_help.h"
#include "app/debugutils.h"
#include "app/headless_run.h"
#include "app/ini_file.h"
#include "app/headless_outputs.h"
#include "app/source_list.h"
#include "app/startup.h"
#include "app/startup_settings.h"
#include "platform/terminal.h"
#include "shell/desktop_integration.h"
#include "ui/file_association_details.h"
#include "ui/headless_treemap.h"
#include "ui/qt_message_log.h"
#include "ui/window_run.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: fontconfig, which Qt uses for the treemap's names, keeps its caches
// until the process ends by design; those allocations are not ours to free, and a note
// about skipping them must not reach standard error either.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" __attribute__((used)) const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_LEAK_CHECKED 1
#endif
#endif
#if defined(QV_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The process is about to end: a store of millions of entries is left to the system,
// which takes the whole address space back at once, instead of being freed piece by
// piece. The leak checker of sanitizer builds is told that this one is deliberate.
void LeaveToTheSystem(std::unique_ptr<TScanResults> results) {
  [[maybe_unused]] TScanResults* left = results.release();
#if defined(QV_LEAK_CHECKED)
  if (left) __lsan_ignore_object(left);
#endif
}

int Fail(const std::string& why, int status = 1) {
  std::fprintf(stderr, "quorvel: %s\n", why.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  RouteQtMessagesToLog();
  try {
    const TCommandLine cl = TCommandLine::FromArgv(argc, argv);
    if (cl.Option("help")) {
      std::fputs(CommandLineHelp().c_str(), stdout);
      return 0;
    }
    if (cl.Option("version")) {
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    }
    if (const std::string problem = CommandLineProblem(cl); !problem.empty()) return Fail(problem, 2);
    SetAppCommandLine(cl);
    const TStartup startup = PrepareStartup(cl, TStartupEnvironment::OfProcess(cl));
    SetStartupSettings(startup.Settings);
    // A damaged override file is the administrator's to mend: said once, here.
    if (!startup.Overrides.Problem.empty()) std::fprintf(stderr, "quorvel: %s\n", startup.Overrides.Problem.c_str());

    if (startup.Uninstall) {
      std::string error;
      if (!RemoveDesktopIntegration(TIntegrationPlaces::OfProcess(), error)) return Fail("-uninstall: " + error);
      return 0;
    }
    if (startup.EndAfterSetLanguage) {
      if (!startup.SetLanguageError.empty()) return Fail("-setlanguage: " + startup.SetLanguageError);
      return 0;
    }
    if (!startup.Headless) return RunWindow(startup, cl);

    THeadlessEnvironment env;
    {
      const TIniFile config(startup.ConfigFilePath);
      env.Scan = TScanEnvironment::OfProcess(GetDrives(&config));
    }
    env.TreemapText = [] { return &HeadlessTreemapText(); };
    env.DescribeExtension = [](std::u16string_view extension) { return DescribeExtension(extension); };
    std::optional<TScanProgressLine> progress;
    if (StandardErrorIsTerminal()) {
      progress.emplace([](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
      });
      env.Progress = &*progress;
    }
    std::unique_ptr<TScanResults> results;
    env.KeepResults = [&results](std::unique_ptr<TScanResults> kept) { results = std::move(kept); };
    const THeadlessOutcome outcome = RunHeadless(startup, cl, HeadlessOutputs(), env);
    LeaveToTheSystem(std::move(results));
    LogLine(u"正在终止");
    if (outcome.ExitStatus != 0) return Fail(outcome.Message, outcome.ExitStatus);
    for (const std::string& note : outcome.Notes) std::fprintf(stderr, "quorvel: %s\n", note.c_str());
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
