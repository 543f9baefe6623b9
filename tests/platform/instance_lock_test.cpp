/*
 * Checks the instance mark kept in XDG_RUNTIME_DIR. Several TInstanceLock objects hold it at once,
 * QuorvelInstanceRunning reports whether any holds it, and the mark lapses once all are destroyed.
 * TRuntimeFolder points the variable at a temp folder, or unsets it, and restores it afterwards.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace {

// XDG_RUNTIME_DIR for the length of a test.
struct TRuntimeFolder {
  std::optional<std::string> Saved;
  explicit TRuntimeFolder(const char* value) {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) Saved = v;
    if (value) setenv("XDG_RUNTIME_DIR", value, 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  ~TRuntimeFolder() {
    if (Saved) setenv("XDG_RUNTIME_DIR", Saved->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
};

}  // namespace

TEST(InstanceLock, RunningWindowsHoldTheMarkTogetherAndLetGoWhenTheyEnd) {
  TTempFolder tmp;
  TRuntimeFolder runtime(tmp.Path().c_str());
  EXPECT_FALSE(QuorvelInstanceRunning());
  {
    TInstanceLock first, second;  // two windows at once
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(second.Held());
    EXPECT_TRUE(QuorvelInstanceRunning());
  }
  EXPECT_FALSE(QuorvelInstanceRunning());
  EXPECT_EQ(InstanceLockPath(), tmp / "QuorvelMutex");
}

TEST(InstanceLock, NoRuntimeFolderOrALinkInItMeansNoMark) {
  TTempFolder tmp;
  {
    TRuntimeFolder runtime(nullptr);
    EXPECT_FALSE(TInstanceLock().Held());
    EXPECT_EQ(InstanceLockPath(), "");
  }
  tmp.File("victim", 3);
  // A link named QuorvelMutex pointing at another file must make the lock refuse, leaving "victim"
  // untouched.
  tmp.SymLink(tmp / "victim", "QuorvelMutex");
  TRuntimeFolder runtime(tmp.Path().c_str());
  EXPECT_FALSE(TInstanceLock().Held());
}
