/*
 * Resolves per-user folders by the freedesktop rules: an absolute XDG variable wins, else a path
 * under the home folder, which comes from HOME or else the password database. UserDirectory scans
 * user-dirs.dirs for the first line with the requested key, strips its quotes, expands a leading
 * $HOME and drops shell escapes. An unquoted or relative value gives an empty result.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

std::string HomeFolder() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd pw{};
  passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return {};
}

std::string UserStateFolder() {
  // The base-directory rules ignore relative values.
  if (const char* s = std::getenv("XDG_STATE_HOME"); s && s[0] == '/') return s;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/state";
}

std::string UserConfigFolder() {
  if (const char* s = std::getenv("XDG_CONFIG_HOME"); s && s[0] == '/') return s;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserDirectory(std::string_view name) {
  const std::string config = UserConfigFolder();
  if (config.empty()) return {};
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    // The value is a quoted "$HOME/..." or absolute path with shell-style \ escapes.
    std::string_view v = std::string_view(line).substr(key.size());
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
    v = v.substr(1, v.size() - 2);
    std::string path;
    if (v.starts_with("$HOME")) {
      path = HomeFolder();
      v.remove_prefix(5);
    } else if (!v.starts_with("/")) {
      return {};
    }
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      path += v[i];
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  return {};
}

std::string UserDocumentsFolder() {
  std::string documents = UserDirectory("DOCUMENTS");
  return documents.empty() ? HomeFolder() : documents;
}
