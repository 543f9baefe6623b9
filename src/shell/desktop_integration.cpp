/*
 * Writes and removes the per-user desktop files. OurFiles lists five paths under the data folder,
 * each paired with the mark that identifies a file written here. Install writes each file through
 * Write, which leaves alone a same-named file that lacks the mark. It then adds a default
 * association to mimeapps.list only when the default group has none for the dump type. Remove
 * deletes only marked files and the single association line naming the entry. Both finish by
 * starting the desktop and MIME database tools in the background.
 */
#include "shell/desktop_integration.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/output_file.h"
#include "platform/process_start.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMark = "X-Quorvel-Integration=true";
constexpr const char* kScriptMark = "# quorvel-integration";
constexpr const char* kXmlMark = "<!-- quorvel-integration -->";

struct TFile {
  std::string Path;
  const char* Mark;
  bool Executable;
};

// Install reads the kept caption from files[0], the application entry, so that entry must stay
// first in this list.
std::vector<TFile> OurFiles(const TIntegrationPlaces& p) {
  return {
      {p.DataHome + "/applications/" + kDesktopId, kMark, false},
      {p.DataHome + "/mime/packages/quorvel-mft.xml", kXmlMark, false},
      {p.DataHome + "/nautilus/scripts/Quorvel", kScriptMark, true},
      {p.DataHome + "/kio/servicemenus/quorvel.desktop", kMark, true},
      {p.DataHome + "/kservices5/ServiceMenus/quorvel.desktop", kMark, false},
  };
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// A missing or unreadable file counts as not ours, so removal skips it.
bool IsOurs(const std::string& path, const char* mark) {
  std::string text;
  return ReadFile(path, text) && text.find(mark) != std::string::npos;
}

// A value for an Exec line: quoted, with the characters the quoting reserves escaped.
std::string ExecQuoted(const std::string& exe) {
  std::string out = "\"";
  for (char c : exe) {
    // For example, /opt/a$b becomes "/opt/a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The caption the user gave our entry, kept across rewrites.
std::string KeptName(const std::string& path, const std::string& fallback) {
  std::string text;
  // A Name= line is kept only from a marked file. An empty Name= is passed over, and the first
  // non-empty one wins.
  if (!ReadFile(path, text) || text.find(kMark) == std::string::npos) return fallback;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Name=", 0) == 0 && line.size() > 5) return line.substr(5);
  return fallback;
}

bool Write(const TFile& f, const std::string& text, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(f.Path).parent_path(), ec);
  // A file of the same name that is not ours (the user's own) is left alone.
  if (fs::exists(f.Path, ec) && !IsOurs(f.Path, f.Mark)) return true;
  try {
    WriteWholeFile(f.Path, text);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // Only the script and the kio/servicemenus file are made executable. A failure to set the mode
  // is not reported.
  fs::permissions(f.Path, f.Executable ? fs::perms(0755) : fs::perms(0644), ec);
  return true;
}

void Refresh(const TIntegrationPlaces& p) {
  // The databases are refreshed by their own tools when they are installed; their
  // absence leaves the files for the next refresh.
  StartDetachedProcess({"update-desktop-database", "-q", p.DataHome + "/applications"});
  StartDetachedProcess({"update-mime-database", p.DataHome + "/mime"});
}

// mimeapps.list: reads the lines, and the position of the default-applications group.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Returns true at once when the default-applications group already has a line for the dump type.
// Otherwise it inserts key=entry right after that group's header, or creates the group at the end,
// after a blank line. A missing file reads as empty, so it is written fresh with just the group
// and this line.
bool SetDefaultWhereNone(const std::string& file, std::string& error) {
  std::string text;
  ReadFile(file, text);
  std::vector<std::string> lines = Lines(text);
  const std::string key = std::string(kMftMimeType) + "=";
  size_t group = lines.size();
  bool inGroup = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == '[') {
      inGroup = lines[i] == "[Default Applications]";
      if (inGroup) group = i;
      continue;
    }
    if (inGroup && lines[i].rfind(key, 0) == 0) return true;  // the user has one
  }
  if (group == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.push_back("");
    lines.push_back("[Default Applications]");
    group = lines.size() - 1;
  }
  // For the lines [Added Associations], [Default Applications], x=y, group is 1 and the new line
  // goes in at index 2, before x=y.
  lines.insert(lines.begin() + static_cast<long>(group) + 1, key + kDesktopId);
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  try {
    WriteWholeFile(file, Joined(lines));
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

// Takes out only the default that names our entry; other entries and another program's
// association for the type stay.
bool RemoveOurDefault(const std::string& file, std::string& error) {
  std::string text;
  if (!ReadFile(file, text)) return true;
  std::vector<std::string> lines = Lines(text);
  const std::string ours = std::string(kMftMimeType) + "=" + kDesktopId;
  std::vector<std::string> kept;
  bool changed = false;
  for (const std::string& l : lines) {
    // Only the exact line key=entry id is dropped. A line that lists the entry among others stays
    // as it is.
    if (l == ours) {
      changed = true;
      continue;
    }
    kept.push_back(l);
  }
  if (!changed) return true;
  // A group left empty by us goes too; a file left empty is removed.
  std::vector<std::string> tidy;
  for (size_t i = 0; i < kept.size(); ++i) {
    const bool header = !kept[i].empty() && kept[i][0] == '[';
    // A header counts as empty when the next line is blank, another header or the end. Only an
    // empty default-applications header is dropped; other groups stay.
    const bool emptyGroup = header && (i + 1 == kept.size() || kept[i + 1].empty() || kept[i + 1][0] == '[');
    if (emptyGroup && kept[i] == "[Default Applications]") continue;
    tidy.push_back(kept[i]);
  }
  while (!tidy.empty() && tidy.back().empty()) tidy.pop_back();
  std::error_code ec;
  if (tidy.empty()) {
    fs::remove(file, ec);
    if (ec) error = file + ": " + ec.message();
    return !ec;
  }
  try {
    WriteWholeFile(file, Joined(tidy));
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace

TIntegrationPlaces TIntegrationPlaces::OfProcess() {
  TIntegrationPlaces p;
  const std::string home = HomeFolder();
  const char* data = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME is used only when it is absolute; otherwise the home folder's .local/share is
  // used. Without a home folder the value is empty, and install and remove then fail with "no home
  // folder".
  p.DataHome = data && data[0] == '/' ? data : home.empty() ? std::string() : home + "/.local/share";
  p.ConfigHome = UserConfigFolder();
  return p;
}

bool InstallDesktopIntegration(const std::string& exe, const TIntegrationPlaces& p, std::string& error) {
  if (p.DataHome.empty() || exe.empty()) {
    error = "no home folder";
    return false;
  }
  const std::vector<TFile> files = OurFiles(p);
  const std::string exec = ExecQuoted(exe);
  // A caption the user set in the existing marked entry survives the rewrite; otherwise the
  // default caption is used.
  const std::string name = KeptName(files[0].Path, "Quorvel");
  bool ok = true;
  // ok &= carries on after a failure so that every file is attempted. error ends up holding the
  // reason for the last failure.
  ok &= Write(files[0],
              "[Desktop Entry]\nType=Application\nName=" + name +
                  "\nGenericName=Disk space analyser\nComment=Shows what takes the space on a drive or in a folder\n"
                  "Exec=" + exec + " %f\nTryExec=" + exe + "\nIcon=drive-harddisk\nTerminal=false\n"
                  "Categories=System;Utility;Filesystem;\nMimeType=inode/directory;" + kMftMimeType + ";\n" + kMark + "\n",
              error);
  ok &= Write(files[1],
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kXmlMark +
                  "\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"" + kMftMimeType + "\">\n    <comment>Quorvel MFT</comment>\n"
                  "    <glob pattern=\"*.mft\"/>\n    <glob pattern=\"*.MFT\"/>\n  </mime-type>\n</mime-info>\n",
              error);
  ok &= Write(files[2],
              std::string("#!/bin/sh\n") + kScriptMark +
                  "\n# Scans the selected folders, each in a window of its own.\n"
                  "[ $# -eq 0 ] && set -- \"$PWD\"\nfor f in \"$@\"; do\n  " + ShellQuoted(exe) +
                  " \"$f\" &\ndone\n",
              error);
  const std::string serviceMenu = "[Desktop Entry]\nType=Service\nMimeType=inode/directory;\nActions=quorvel;\n"
                                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n" + std::string(kMark) +
                                  "\n\n[Desktop Action quorvel]\nName=" + name + "\nIcon=drive-harddisk\nExec=" + exec +
                                  " %f\n";
  // The same service menu text goes to both menu folders.
  ok &= Write(files[3], serviceMenu, error);
  ok &= Write(files[4], serviceMenu, error);
  // Without a config folder no default is set, and that does not count as a failure.
  if (!p.ConfigHome.empty()) ok &= SetDefaultWhereNone(p.ConfigHome + "/mimeapps.list", error);
  Refresh(p);
  return ok;
}

bool RemoveDesktopIntegration(const TIntegrationPlaces& p, std::string& error) {
  if (p.DataHome.empty()) {
    error = "no home folder";
    return false;
  }
  bool ok = true;
  std::error_code ec;
  for (const TFile& f : OurFiles(p)) {
    if (!IsOurs(f.Path, f.Mark)) continue;
    // remove returns false with no error for a file that has already gone; that is not a failure.
    if (!fs::remove(f.Path, ec) && ec) {
      error = f.Path + ": " + ec.message();
      ok = false;
      continue;
    }
    // Folders left empty on the way up to the data folder go too.
    for (fs::path up = fs::path(f.Path).parent_path(); up.string().size() > p.DataHome.size();
         up = up.parent_path())
      if (!fs::remove(up, ec)) break;
  }
  if (!p.ConfigHome.empty() && !RemoveOurDefault(p.ConfigHome + "/mimeapps.list", error)) ok = false;
  Refresh(p);
  return ok;
}
