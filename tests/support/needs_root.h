// Tests that need root, FUSE or outside tools skip on a developer's machine without
// them, but fail in CI (CI=true), where a quietly skipped test would hide a fault.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunningInCI() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

// Use at the top of a test body (or SetUp): ends the test when `ready` is false.
#define QV_SKIP_UNLESS(ready, why)                  \
  do {                                              \
    if (!(ready)) {                                 \
      if (RunningInCI()) FAIL() << (why) << " (CI)"; \
      GTEST_SKIP() << (why);                        \
    }                                               \
  } while (0)
