// Administrator overrides in the window (app/config_overrides.h): options an
// administrator locked are disabled for everyone else, and the override file follows
// the settings of an administrator's program. A user who cannot write the file but
// gave the program administrator rights has it written through the privileged helper,
// in the background, so the window never waits for the authentication dialog.
#include <QProcess>

#include "app/config_overrides.h"
#include "app/debugutils.h"
#include "app/mft_helper_client.h"
#include "ui/main_window.h"

namespace {

// Options the window stores as "<action>_Checked" besides the two the administrator
// usually locks; each is disabled when its key is locked.
const char* const kLockableActions[] = {
    "actShowAllocatedSize", "actAutoScan", "actShowFreeSpace", "actShowTreemapFilenames", "actWindowsContextMenu",
};
const char* const kDisplayActions[] = {
    "actDisplayBytes", "actDisplayDynamic", "actDisplayGB", "actDisplayKB", "actDisplayMB", "actDisplayTB",
};
const std::pair<const char*, const char*> kNamedOptions[] = {
    {"showtreemap", "actShowTreemap"},
    {"showfiletypes", "actShowFileTypes"},
    {"filterscanresults", "actFilterScanResults"},
};

// pkexec's answers when the user declined or could not authenticate.
bool Declined(int exitCode) { return exitCode == 126 || exitCode == 127; }

}  // namespace

bool TfrmQuorvelMain::IsLockedOption(std::string_view key) const {
  return !FStartup.Overrides.Administrator && FStartup.Overrides.IsReadOnlyOverride(kMainSection, key);
}

void TfrmQuorvelMain::ApplyReadOnlyOverrides() {
  const TAdminOverrides& o = FStartup.Overrides;
  if (o.Administrator || o.ReadOnlyKeys.empty()) return;
  LogLine("Not running as admin - checking for read only override settings");
  // Locked to "off", these two stay off; locked to "on" the user may still turn them
  // off for this session.
  if (IsLockedOption("actRunAsAdmin_Checked") && !Action("actRunAsAdmin")->isChecked()) {
    LogLine("Disabling run as admin");
    Action("actRunAsAdmin")->setEnabled(false);
  }
  if (IsLockedOption("actCheckForUpdates_Checked") && !Action("actCheckForUpdates")->isChecked()) {
    LogLine("Disabling check for updates");
    Action("actCheckForUpdates")->setEnabled(false);
    Action("actCheckForUpdatesNow")->setEnabled(false);
  }
  // Any other locked option would only be undone at the next start.
  for (const char* name : kLockableActions)
    if (IsLockedOption(std::string(name) + "_Checked")) Action(name)->setEnabled(false);
  bool displayLocked = false;
  for (const char* name : kDisplayActions) displayLocked |= IsLockedOption(std::string(name) + "_Checked");
  if (displayLocked)
    for (const char* name : kDisplayActions) Action(name)->setEnabled(false);
  for (const auto& [key, action] : kNamedOptions)
    if (IsLockedOption(key)) Action(action)->setEnabled(false);
}

void TfrmQuorvelMain::SaveAdminSettings() {
  const TAdminOverrides& o = FStartup.Overrides;
  if (FStartup.Headless || FStartup.Portable || !o.Found || !o.Problem.empty()) return;
  try {
    std::string problem;
    const auto text = OverrideWriteBack(o.File, false, *FConfig, &problem);
    if (!problem.empty()) LogLine("SaveAdminSettings: " + problem);
    if (!text) return;
    if (o.Administrator) {
      LogLine("SaveAdminSettings: writing " + o.File);
      ReplaceOverrideFile(o.File, *text);
      return;
    }
    // The helper under pkexec writes only the system's file, and only for a program
    // the user gave administrator rights; a declined request is not repeated.
    if (!ReadsThroughHelper() || FOverrideHelperDeclined || o.File != OverrideFilePath(nullptr)) return;
    if (FOverrideHelper) {
      FOverrideHelperAgain = true;
      return;
    }
    const std::vector<std::string> command = OverrideHelperCommand();
    QStringList args;
    for (size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
    FOverrideHelper = new QProcess(this);
    FOverrideHelper->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(FOverrideHelper, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
      LogLine("SaveAdminSettings: the helper ended with " + std::to_string(exitCode));
      if (status == QProcess::NormalExit && Declined(exitCode)) FOverrideHelperDeclined = true;
      FOverrideHelper->deleteLater();
      FOverrideHelper = nullptr;
      if (FOverrideHelperAgain) {
        FOverrideHelperAgain = false;
        SaveAdminSettings();
      }
    });
    connect(FOverrideHelper, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart || !FOverrideHelper) return;
      LogLine("SaveAdminSettings: the helper could not be started");
      FOverrideHelperDeclined = true;
      FOverrideHelper->deleteLater();
      FOverrideHelper = nullptr;
    });
    FOverrideHelper->start(QString::fromStdString(command[0]), args);
    if (!FOverrideHelper) return;
    FOverrideHelper->write(QByteArray::fromStdString(OverrideValuesText(o.File, *FConfig)));
    FOverrideHelper->closeWriteChannel();
  } catch (const std::exception& e) {
    LogLine(std::string("Exception calling SaveAdminSettings: ") + e.what());
  }
}
