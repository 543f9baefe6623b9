// Tests that need something a developer's machine may lack (root, FUSE, a loop device,
// mkntfs, ntfs-3g, sleuthkit, a fixture) skip where it is missing. CI (CI=true) provides
// all of them, so there a missing one fails the test instead: a broken CI machine must
// not pass by quietly skipping the tests that mount and read real volumes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace test_requirements {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

inline std::string InCiMessage(const std::string& reason) {
  return reason + " (CI=true, where everything a test needs must be there, so this fails)";
}

// For a part of a test that runs only where `what` is there: whether it is; in CI a
// missing one also fails the test, and the rest of the test still runs.
inline bool Available(bool present, const std::string& what) {
  if (!present && InCi()) ADD_FAILURE() << InCiMessage(what + " is missing");
  return present;
}

}  // namespace test_requirements

// Ends the current test (or its SetUp) for `reason`: skipped, or failed in CI.
#define SKIP_OR_FAIL_IN_CI(reason)                                     \
  do {                                                                 \
    const std::string qv_reason_ = (reason);                           \
    if (::test_requirements::InCi())                                   \
      GTEST_FAIL() << ::test_requirements::InCiMessage(qv_reason_);    \
    GTEST_SKIP() << qv_reason_;                                        \
  } while (0)
