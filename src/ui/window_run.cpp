#include "ui/window_run.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/debugutils.h"
#include "platform/instance_lock.h"
#include "platform/user_account.h"
#include "ui/main_window.h"

namespace {

bool EnvironmentSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

std::string WindowUnavailableReason() {
  // Qt would end the process itself when it finds no display; say so first, plainly.
  if (EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY")) return {};
  return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
         "give --export, --exportfiletypes, --treemapimagefile or --dumpmftfile to run without a window";
}

int RunWindow(const TStartup& startup, const TCommandLine& commandLine) {
  if (const std::string why = WindowUnavailableReason(); !why.empty()) {
    std::fprintf(stderr, "quorvel: %s\n", why.c_str());
    return 2;
  }
  // A window that runs as root would write root's files into the user's folders and
  // run the file actions with every right; reading NTFS drives goes through the helper.
  if (RunningAsRoot()) {
    std::fprintf(stderr,
                 "quorvel: the window does not run as root; start it as yourself (NTFS drives are read through "
                 "quorvel-mft-helper, which asks for the rights), or give an output option to run without a "
                 "window\n");
    return 2;
  }
  // Qt reads its own options from argv; ours never reach it.
  static int argc = 1;
  static char arg0[] = "quorvel";
  static char* argv[] = {arg0, nullptr};
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  // Other programs can tell that a window runs while this one is open.
  LogLine("Creating Mutex");
  const TInstanceLock running;
  LogLine("Creating window");
  TfrmQuorvelMain window(startup, commandLine);
  window.show();
  return QApplication::exec();
}
