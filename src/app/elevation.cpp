/*
 * Decides whether this process can read raw volumes, and builds the command line of a restart.
 * IsElevated gathers the live inputs and passes them to IsElevatedWith. IsElevatedWith accepts a
 * runningas value of "1", or else tries to open the test device. RestartProgram logs the restart
 * and starts a detached process with this process's option arguments.
 */
#include "app/elevation.h"

#include "app/clparameters.h"
#include "app/debugutils.h"
#include "platform/process_start.h"
#include "platform/read_only_file.h"

std::string ElevationTestDevice(const std::vector<TDriveMount>& drives) {
  const TDriveMount* first = nullptr;
  for (const TDriveMount& d : drives) {
    if (d.Kind != TDriveMountKind::Local || !d.Source.starts_with("/dev/")) continue;
    // A local NTFS device is returned at once; failing that, the first local /dev/ device is kept
    // as the fallback.
    if (d.NtfsType) return d.Source;
    if (!first) first = &d;
  }
  return first ? first->Source : std::string();
}

bool IsElevatedWith(bool checkRunningAs, const std::string& runningAsValue,
                    const std::vector<TDriveMount>& drives,
                    const std::function<bool(const std::string&)>& canOpenForReading) {
  if (checkRunningAs && runningAsValue == "1") return true;
  const std::string device = ElevationTestDevice(drives);
  return !device.empty() && canOpenForReading(device);
}

bool CanOpenForReading(const std::string& path) {
  try {
    TReadOnlyFile f(path);
    return true;
  } catch (const std::exception&) {
    // Any exception from the open counts as not readable.
    return false;
  }
}

bool IsElevated(bool checkRunningAs) {
  return IsElevatedWith(checkRunningAs, GetParamValue("runningas"), ReadDriveMounts(), &CanOpenForReading);
}

std::vector<std::string> RestartArguments(const std::string& exe, const std::string& target,
                                          const std::vector<std::string>& optionArgs) {
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), optionArgs.begin(), optionArgs.end());
  if (!target.empty()) {
    // A target that begins like an option would otherwise be read as one.
    if (target[0] == '-') argv.push_back("--");
    argv.push_back(target);
  }
  return argv;
}

bool RestartProgram(const std::string& exe, const std::string& target) {
  LogLine("Restarting " + exe);
  return StartDetachedProcess(RestartArguments(exe, target, AppCommandLine().OptionArgs()));
}
