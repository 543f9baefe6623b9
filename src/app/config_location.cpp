#include "app/config_location.h"

#include <atomic>
#include <filesystem>

#include "app/clparameters.h"
#include "app/command_options.h"
#include "app/debugutils.h"
#include "base/translate.h"
#include "base/name_codec.h"
#include "platform/file_entry.h"
#include "platform/output_file.h"
#include "platform/read_only_file.h"
#include "platform/program_path.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> gPortable{false};

bool IsFolder(const std::string& path) { return FileKindOf(path) == TFileKind::Folder; }
bool IsFile(const std::string& path) { return FileKindOf(path) == TFileKind::File; }

// The administrator's choice of folder: the first line of the file, blanks trimmed.
std::string ReadFolderFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return {};
  text = text.substr(0, text.find('\n'));
  const size_t first = text.find_first_not_of(" \t\r");
  const size_t last = text.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

TConfigLocation LocateConfigFile(const TConfigLocationRules& rules) {
  std::string folder = rules.CommandLineFolder;
  if (!folder.empty()) {
    LogLine("Config folder set via command line: \"" + folder + "\"");
  } else {
    const std::string file = rules.SystemFolder + "/configfolder";
    folder = ReadFolderFile(file);
    if (!folder.empty()) LogLine("Config folder set in " + file + ": \"" + folder + "\"");
  }
  if (!folder.empty()) {
    std::error_code ec;
    // A relative folder is taken from the current folder now, once, so that a later
    // change of the current folder cannot move the file.
    folder = WithoutTrailingSlash(fs::absolute(fs::path(folder), ec).lexically_normal().string());
    fs::create_directories(folder, ec);
    if (IsFolder(folder)) return {(folder == "/" ? "" : folder) + "/" + kConfigFileName, true};
    LogLine("Config folder \"" + folder + "\" cannot be created; ignored");
  }

  // A configuration beside the program makes it a portable installation.
  if (!rules.ExecutableFolder.empty()) {
    const std::string beside = WithoutTrailingSlash(rules.ExecutableFolder) + "/" + kConfigFileName;
    if (IsFile(beside)) return {beside, true};
  }

  // Without any home folder there is nowhere better than beside the program; the
  // settings then are not saved when that folder is not writable.
  if (rules.UserConfigFolder.empty())
    return {WithoutTrailingSlash(rules.ExecutableFolder) + "/" + kConfigFileName, true};
  const std::string user = WithoutTrailingSlash(rules.UserConfigFolder) + "/Quorvel";
  std::error_code ec;
  fs::create_directories(user, ec);
  return {user + "/" + kConfigFileName, false};
}

TConfigLocationRules ProcessConfigLocationRules() {
  TConfigLocationRules rules;
  rules.CommandLineFolder = PathOption(AppCommandLine(), "configfolder");
  rules.ExecutableFolder = ExecutableFolder();
  rules.UserConfigFolder = UserConfigFolder();
  return rules;
}

std::string GetConfigFilePath() {
  const TConfigLocation where = LocateConfigFile(ProcessConfigLocationRules());
  gPortable = where.Portable;
  return where.Path;
}

bool IsPortable() { return gPortable; }

void RemoveUtf8Bom(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return;
  if (text.size() <= 2 || !text.starts_with("\xEF\xBB\xBF")) return;
  try {
    WriteWholeFile(path, std::string_view(text).substr(3));
  } catch (const std::exception& e) {
    LogLine(std::string("RemoveUtf8Bom: ") + e.what());
  }
}

std::u16string ResetConfigQuestion() { return Translate(u"将配置重置为默认值") + u"?"; }

std::optional<std::u16string> ResetConfigFile(const std::string& path) {
  const std::string error = RemoveFile(path);
  if (error.empty()) return std::nullopt;
  // Restarting after a failed delete would bring the old settings straight back, so the
  // failure is reported instead of passing unnoticed.
  return Translate(u"清除配置错误 - 配置文件 ") + u"\"" + NameFromBytes(path) + u"\": " +
         NameFromBytes(error);
}
