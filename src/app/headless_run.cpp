#include "app/headless_run.h"

#include <exception>

#include "app/command_target.h"
#include "app/config_keys.h"
#include "app/debugutils.h"
#include "app/ini_file.h"
#include "app/mft_helper_client.h"
#include "app/start_time.h"
#include "app/volume_dump.h"
#include "engine/mft/mft_dump_command.h"
#include "base/name_codec.h"
#include "platform/file_entry.h"

namespace {

// Status 1: a scan or a write failed; 2: the command line asks for something that
// cannot be done.
THeadlessOutcome Failed(std::string message, int status = 1) {
  // One line on standard error, whatever the reason's own text holds.
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  LogLine(message);
  return {status, std::move(message), {}, {}};
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The dump command: the Master File Table of the drive, image or device the target
// names goes to the file, directly or through the privileged helper.
THeadlessOutcome DumpTarget(const TStartupSettings& settings, const TCommandTarget& target,
                            const THeadlessEnvironment& env) {
  const TScanEnvironment& scan = env.Scan;
  TVolumeDump dump;
  if (target.Kind == TTargetKind::Folder && target.SourceIndex >= 0 &&
      IsNtfsDriveItem(scan.Sources.Items[static_cast<size_t>(target.SourceIndex)])) {
    dump = VolumeDumpOf(scan.Sources.Items[static_cast<size_t>(target.SourceIndex)]);
  } else if (target.Kind == TTargetKind::NtfsVolume) {
    dump.Volume = dump.Device = target.Path;
  } else {
    return Failed("--dumpmftfile: " + Quoted(target.Path) + " is not an NTFS drive, image or device");
  }
  const std::string file = ExpandDumpFileName(settings.DumpMFTFile, StartTimeParts());
  try {
    DumpVolumeMft(dump, file, scan);
  } catch (const std::exception& e) {
    return Failed("--dumpmftfile: " + std::string(e.what()));
  }
  LogLine("MFT dump written to " + file);
  return {0, {}, {file}, {}};
}

}  // namespace

THeadlessOutcome RunHeadless(const TStartup& startup, const TCommandLine& commandLine,
                             const std::vector<THeadlessOutput>& outputs, const THeadlessEnvironment& env) {
  const TStartupSettings& settings = startup.Settings;
  const std::vector<std::string>& given = commandLine.PlainArgs();
  if (given.empty()) return Failed("no target given: quorvel [options] TARGET...", 2);
  std::vector<TCommandTarget> targets;
  for (const std::string& g : given) {
    TCommandTarget target = ResolveCommandTarget(g, env.Scan.Sources);
    if (target.Kind == TTargetKind::None) {
      if (FileKindOf(g) == TFileKind::Missing) return Failed("cannot scan " + Quoted(g) + ": no such file or folder");
      return Failed("cannot scan " + Quoted(g) +
                    ": not a folder, an NTFS image or device, a .mft dump or a .csv/.tsv file");
    }
    targets.push_back(std::move(target));
  }
  const TCommandTarget& target = targets.front();
  // What a message names as scanned: the one target, or all of them.
  const std::string what = targets.size() == 1 ? Quoted(target.Path) : "the targets";

  if (!settings.DumpMFTFile.empty()) {
    // The dump replaces the scan, so nothing else can be written in the same run.
    for (const THeadlessOutput& o : outputs)
      if (!(settings.*o.File).empty())
        return Failed("--" + std::string(o.Option) + " cannot be combined with --dumpmftfile, which does not scan", 2);
    if (targets.size() > 1)
      return Failed("--dumpmftfile saves one drive's Master File Table, but " + std::to_string(targets.size()) +
                    " targets were given", 2);
    return DumpTarget(settings, target, env);
  }

  // Options of the configuration the scan depends on; a headless run never writes it.
  TIniFile ini(startup.ConfigFilePath);
  TConfigContext context;
  context.Portable = startup.Portable;
  context.LanguageCode = startup.LanguageCode;
  TScanRequest request;
  // Several targets are several sources, each chosen as it would be on its own.
  for (const TCommandTarget& t : targets) request.Sources.push_back({t.ScanKind, NameFromBytes(t.Path)});
  request.Filter = {settings.Filter, settings.FilterExclude, settings.FilterFullPath};
  request.FullScanNtfsIfPossible = ConfigInteger(ini, context, kMainSection, "FullScanNTFSIfPossible") == 1;
  request.ShowMaxModifiedDate = ConfigInteger(ini, context, kMainSection, "ShowMaxModifiedDate") != 0;
  request.ReadNtfsThroughHelper = settings.Admin || startup.AlwaysRunAsAdmin;

  TScanOrchestrator scan;
  TScanOutcome scanned;
  try {
    scan.Start(request, env.Scan);
    scanned = scan.Run(env.Progress ? env.Progress->Hooks() : TScanWaitHooks{});
  } catch (const std::exception& e) {
    if (env.Progress) env.Progress->Erase();
    return Failed("cannot scan " + what + ": " + e.what());
  }
  if (env.Progress) env.Progress->Erase();
  if (!scanned.Errors.empty()) {
    const TScanError& e = scanned.Errors.front();
    return Failed("cannot scan " + Quoted(NameToBytes(e.Source)) + ": " + e.Message);
  }

  // Whichever way the run ends from here, the results go to whoever keeps them.
  struct TResultsHolder {
    const THeadlessEnvironment& Env;
    std::unique_ptr<TScanResults> Results = std::make_unique<TScanResults>();
    ~TResultsHolder() {
      if (Env.KeepResults) Env.KeepResults(std::move(Results));
    }
  } holder{env};
  TScanResults& results = *holder.Results;
  const THeadlessFileTypeFilter fileTypeFilter{settings.Filter, settings.FilterExclude, settings.FilterFullPath};
  const TResultsOptions options{request.Filter, TreeSortForSortBy(settings.SortBy), &fileTypeFilter};
  if (!results.Load(std::move(scanned), options))
    return Failed("cannot scan " + what + ": no root folder was found");

  THeadlessContext ctx{settings, results, StartTimeParts(), startup.ConfigFilePath, nullptr, env.DescribeExtension};
  if (!settings.TreemapImageFile.empty() && env.TreemapText) ctx.TreemapText = env.TreemapText();
  THeadlessOutcome outcome;
  for (const THeadlessOutput& o : outputs) {
    const std::string& file = settings.*o.File;
    if (file.empty()) continue;
    const std::string option = "--" + std::string(o.Option);
    if (!o.Write) return Failed(option + ": " + std::string(o.What) + " is not available in this build");
    try {
      for (std::string& written : o.Write(ctx, file)) outcome.Written.push_back(std::move(written));
    } catch (const std::exception& e) {
      return Failed(option + ": " + e.what());
    }
  }
  // What the scan could not read is missing from every output: say so, and still
  // succeed, since everything asked for was written.
  TUnreadableFolders unreadable;
  for (const auto& store : results.m)
    if (store) unreadable.Merge(store->UnreadableFolders);
  if (const std::string note = unreadable.Note(); !note.empty()) {
    LogLine(note);
    outcome.Notes.push_back(note);
  }
  return outcome;
}
