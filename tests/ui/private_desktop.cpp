/*
 * Builds the process-wide fake desktop on first use, through a function-local TDesktop that a
 * gtest global environment touches before any test. The constructor lays out folders and fake
 * scripts, points PATH, HOME and the XDG variables at them, and then starts a private dbus-daemon
 * whose address it reads back through a pipe. The free functions read or clear the log that the
 * scripts append to. The daemon is stopped when the static object is destroyed at exit.
 */
#include "private_desktop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QTest>

#include "support/temp_folder.h"

namespace private_desktop {
namespace {

struct TDesktop {
  TTempFolder Folder;
  std::string Address;
  // Stays -1 when the pipe could not be made, so the destructor then has no process to stop.
  pid_t Daemon = -1;

  // The script appends "name|working folder|each argument" to the shared log. It is made
  // executable so that a PATH lookup can run it.
  void Script(const std::string& name) {
    const std::string path = Folder / ("bin/" + name);
    std::ofstream out(path);
    // Arguments are written as they came, each after a '|'.
    out << "#!/bin/sh\n"
           "line=\"" << name << "|$PWD\"\n"
           "for a in \"$@\"; do line=\"$line|$a\"; done\n"
           "printf '%s\\n' \"$line\" >> \"" << Folder / "log" << "\"\n";
    out.close();
    chmod(path.c_str(), 0755);
  }

  TDesktop() {
    for (const char* d : {"bin", "data", "config", "home", "services", "share", "share/applications", "runtime"})
      Folder.Dir(d);
    chmod((Folder / "runtime").c_str(), 0700);
    for (const char* s : {"xdg-open", "x-terminal-emulator", "fake-terminal", "fake-editor"}) Script(s);
    {
      // An application registered for plain text, for the Open With menu.
      std::ofstream app(Folder / "share/applications/fake-editor.desktop");
      app << "[Desktop Entry]\nType=Application\nName=Fake Editor\nExec=fake-editor --new %F\n"
             "MimeType=text/plain;\n";
    }
    // The fake bin folder comes first, so its scripts shadow the real programs. "/usr/bin:/bin" is
    // used when PATH is unset.
    setenv("PATH", (Folder / "bin:" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
    setenv("HOME", (Folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    // The private share folder comes first, so fake-editor.desktop is found before the system's
    // entries.
    setenv("XDG_DATA_DIRS", (Folder / "share:/usr/local/share:/usr/share").c_str(), 1);
    setenv("TERMINAL", "fake-terminal", 1);
    unsetenv("XDG_RUNTIME_DIR");
    // The bus starts last, so the daemon inherits the environment set above.
    StartBus();
  }

  void StartBus() {
    const std::string config = Folder / "bus.conf";
    {
      std::ofstream c(config);
      c << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n"
           "  <listen>unix:dir=" << Folder.Path() << "</listen>\n"
           "  <servicedir>" << Folder / "services" << "</servicedir>\n"
           "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    }
    int pipefd[2];
    // On failure Address stays empty, Daemon stays -1, and DBUS_SESSION_BUS_ADDRESS is left as it
    // was.
    if (pipe(pipefd) != 0) return;
    Daemon = fork();
    if (Daemon == 0) {
      close(pipefd[0]);
      const std::string printTo = "--print-address=" + std::to_string(pipefd[1]);
      // The daemon writes its address to the inherited write end of the pipe. If exec fails,
      // _exit(127) closes that end, and the parent reads an empty line.
      execlp("dbus-daemon", "dbus-daemon", ("--config-file=" + config).c_str(), "--nofork", "--nopidfile",
             printTo.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see end of
    // file when the child dies.
    close(pipefd[1]);
    std::string line;
    char c;
    while (read(pipefd[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipefd[0]);
    Address = line;
    if (!Address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    else setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Folder / "no-bus").c_str(), 1);
  }

  ~TDesktop() {
    if (Daemon > 0) {
      // Waiting after SIGTERM reaps the daemon, so it does not outlive the test process.
      kill(Daemon, SIGTERM);
      waitpid(Daemon, nullptr, 0);
    }
  }
};

TDesktop& Desktop() {
  static TDesktop d;
  return d;
}

// Made before any test runs, so that no window ever sees the real desktop.
class TEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Desktop(); }
};
// Registered during static initialisation; gtest owns the environment and calls SetUp before the
// first test.
[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new TEnvironment);

}  // namespace

const std::string& Root() { return Desktop().Folder.Path(); }
const std::string& BusAddress() { return Desktop().Address; }

// The log is read again on every call; while it is missing, the result is empty.
std::vector<std::string> Launches() {
  std::vector<std::string> lines;
  std::ifstream in(Desktop().Folder / "log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The next script start recreates the log, because it appends with >>.
void ClearLaunches() { std::remove((Desktop().Folder / "log").c_str()); }

bool WaitForLaunches(size_t count, int ms) {
  // The window's own events go on meanwhile (a file manager's answer, a fallback).
  return QTest::qWaitFor([&] { return Launches().size() >= count; }, ms);
}

}  // namespace private_desktop
