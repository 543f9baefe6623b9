// Tests that need root (mounting, making files as another user). Elsewhere they are
// skipped; on the CI machine, which runs as root, a skip would hide a missing check, so
// there (CI=true) it fails instead.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

inline bool RunningOnCi() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

#define QV_REQUIRE_ROOT(why)                                                   \
  do {                                                                         \
    if (::geteuid() != 0) {                                                    \
      if (RunningOnCi()) FAIL() << "CI runs as root, and this needs it: " why; \
      GTEST_SKIP() << "needs root: " why;                                      \
    }                                                                          \
  } while (false)
