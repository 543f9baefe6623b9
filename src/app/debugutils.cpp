#include "app/debugutils.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "base/name_codec.h"
#include "platform/user_folders.h"

namespace {

std::string LocalStamp(const char* pattern) {
  const time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  char buf[32];
  return std::string(buf, strftime(buf, sizeof buf, pattern, &parts));
}

// Fixed when the program starts, so that every run writes a new file.
const std::string gStartStamp = LocalStamp("%Y%m%d%H%M%S");

std::mutex gLock;
std::atomic<bool> gEnabled{false};
std::string gFolder;  // guarded by gLock
std::string gFile;    // guarded by gLock

}  // namespace

void InitDebugLog(std::string_view debugOptionValue) {
  std::lock_guard<std::mutex> hold(gLock);
  const std::string state = UserStateFolder();
  // Without a home folder the path stays relative, as a last resort.
  gFolder = (state.empty() ? std::string() : state + "/") + "Quorvel3/DebugLogs";
  gFile = gFolder + "/quorvellog" + gStartStamp + ".log";
  gEnabled.store(debugOptionValue == "1");
}

bool DebugLogEnabled() { return gEnabled.load(); }

std::string DebugLogFilePath() {
  std::lock_guard<std::mutex> hold(gLock);
  return gEnabled.load() ? gFile : std::string();
}

void LogLine(std::string_view message, int level) {
  if (!gEnabled.load()) return;
  std::lock_guard<std::mutex> hold(gLock);
  std::string line = LocalStamp("%Y%m%d %H%M%S") + " L" + std::to_string(level) + " ";
  line.append(message);
  line += '\n';
  std::FILE* f = std::fopen(gFile.c_str(), "ab");
  if (!f) {
    std::error_code ec;  // a folder that cannot be made shows up as fopen failing again
    std::filesystem::create_directories(gFolder, ec);
    f = std::fopen(gFile.c_str(), "ab");
  }
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void LogLine(std::u16string_view message, int level) {
  if (!gEnabled.load()) return;
  LogLine(std::string_view(NameToBytes(message)), level);
}
