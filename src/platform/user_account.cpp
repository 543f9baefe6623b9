/*
 * Reads the real user's login name from the account database and tells whether the effective user
 * is root.
 */
#include "platform/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string UserName() {
  passwd pw{};
  passwd* result = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
    return result->pw_name;
  return "Unknown";
}

bool RunningAsRoot() { return ::geteuid() == 0; }
