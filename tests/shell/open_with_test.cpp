/*
 * Checks how the desktop-entry lookup finds applications for a MIME type and how an entry's Exec
 * line becomes command lines. The first test writes entries into a temporary folder and points
 * XDG_DATA_HOME and XDG_DATA_DIRS at it before calling ApplicationsFor. The second test builds one
 * TDesktopApp by hand and checks ExecCommandLines for several field codes.
 */
#include "shell/open_with.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace {

// Each file starts with the "[Desktop Entry]" group header, and any missing parent folders are
// created first.
void Entry(const TTempFolder& tmp, const std::string& rel, const std::string& body) {
  std::filesystem::create_directories(std::filesystem::path(tmp / rel).parent_path());
  std::ofstream(tmp / rel) << "[Desktop Entry]\n" << body;
}

// The names of the applications from the test's own folders (the machine's own
// applications may be listed too).
std::vector<std::string> Names(const std::vector<TDesktopApp>& apps, const TTempFolder& tmp) {
  // rfind(prefix, 0) == 0 is a prefix test, so only entries whose file lies inside this test's
  // folder are kept, in the order they were listed.
  std::vector<std::string> names;
  for (const TDesktopApp& a : apps)
    if (a.File.rfind(tmp.Path(), 0) == 0) names.push_back(a.Name.toStdString());
  return names;
}

}  // namespace

TEST(OpenWith, ListsTheApplicationsForATypeAndItsParentsOnce) {
  TTempFolder tmp;
  Entry(tmp, "home/applications/editor.desktop",
        "Type=Application\nName=Editor\nExec=editor %F\nMimeType=text/plain;text/x-csrc;\n");
  // The same id lower in the search order is hidden by the user's own.
  Entry(tmp, "sys/applications/editor.desktop", "Type=Application\nName=System Editor\nExec=x\nMimeType=text/plain;\n");
  Entry(tmp, "sys/applications/kde/viewer.desktop",
        "Type=Application\nName=Viewer\nExec=viewer %u\nMimeType=text/plain;\n");
  Entry(tmp, "sys/applications/hidden.desktop",
        "Type=Application\nName=Hidden\nExec=h\nNoDisplay=true\nMimeType=text/plain;\n");
  Entry(tmp, "sys/applications/link.desktop", "Type=Link\nName=Link\nURL=x\nMimeType=text/plain;\n");
  Entry(tmp, "sys/applications/c.desktop", "Type=Application\nName=C Tool\nExec=c\nMimeType=text/x-csrc;\n");
  setenv("XDG_DATA_HOME", (tmp / "home").c_str(), 1);
  // The user's folder comes from XDG_DATA_HOME, then the colon-separated system folders in order,
  // tmp/sys before /usr/share.
  setenv("XDG_DATA_DIRS", (tmp / "sys:/usr/share").c_str(), 1);

  auto plain = ApplicationsFor(QStringLiteral("text/plain"));
  // Neither the hidden NoDisplay entry nor the Link-type entry is listed, the system editor is
  // shadowed by the user's, and "C Tool" is left out because it only declares text/x-csrc.
  EXPECT_EQ(Names(plain, tmp), (std::vector<std::string>{"Editor", "Viewer"}));
  for (const TDesktopApp& a : plain)
    if (a.Name == QStringLiteral("Viewer")) {
      // The file sits in applications/kde/, and its id joins that subfolder to the file name with
      // a dash.
      EXPECT_EQ(a.Id, "kde-viewer.desktop");
    }
  // C source is plain text too: its own applications first, then plain text's.
  EXPECT_EQ(Names(ApplicationsFor(QStringLiteral("text/x-csrc")), tmp), (std::vector<std::string>{"Editor", "C Tool", "Viewer"}));
  // Removed so that the folders set above do not carry into later tests in the same process.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
}

TEST(OpenWith, ExecLinesAreExpandedAsTheirFieldCodesSay) {
  // 0xff is not valid UTF-8 and the space needs quoting, so this name checks that bytes pass
  // through unchanged.
  const std::string odd = std::string("/t/odd\xff name");
  TDesktopApp app;
  app.Name = QStringLiteral("App");
  app.Icon = QStringLiteral("app-icon");
  app.File = "/apps/app.desktop";
  using Lines = std::vector<std::vector<std::string>>;
  struct Case {
    const char* exec;
    Lines expected;
  } cases[] = {
      {"app %F", {{"app", "/t/a", odd}}},
      {"app --one %f", {{"app", "--one", "/t/a"}, {"app", "--one", odd}}},
      {"app %U", {{"app", "file:///t/a", "file:///t/odd%FF%20name"}}},
      {"\"/opt/my app/bin\" --title=%c %i %k %%", {{"/opt/my app/bin", "--title=App", "--icon", "app-icon", "/apps/app.desktop", "%", "/t/a", odd}}},
      {"app \"quoted \\\"arg\\\"\" %F", {{"app", "quoted \"arg\"", "/t/a", odd}}},
  };
  for (const Case& c : cases) {
    app.Exec = QString::fromUtf8(c.exec);
    EXPECT_EQ(ExecCommandLines(app, {"/t/a", odd}), c.expected) << c.exec;
  }
}
