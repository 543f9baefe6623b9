/*
 * Checks that TMountTableWatch reports each mount-table change once. Changed turns true after a
 * tmpfs mount and after its unmount, and false when nothing new happened. Mounting needs root.
 */
#include "platform/mount_watch.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "support/root_only.h"
#include "support/temp_folder.h"

TEST(MountWatch, AMountAndAnUnmountAreEachSeenOnce) {
  QV_REQUIRE_ROOT("mounting a file system");
  TTempFolder tmp;
  tmp.Dir("m");
  TMountTableWatch watch;
  ASSERT_GE(watch.Fd(), 0);
  EXPECT_FALSE(watch.Changed());
  ASSERT_EQ(::mount("tmpfs", (tmp / "m").c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());  // each change is told once
  ASSERT_EQ(::umount2((tmp / "m").c_str(), MNT_DETACH), 0);
  EXPECT_TRUE(watch.Changed());
}
