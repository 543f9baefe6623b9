#include "platform/usb_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>


#include "support/temp_folder.h"

// A stand-in for /dev/bus/usb: bus folders with one node per device.
TEST(UsbWatch, DevicesAndBusesThatComeAndGoAreEachSeenOnce) {
  TTempFolder t;
  t.Dir("usb");
  t.Dir("usb/001");
  t.File("usb/001/001", 0);
  TUsbDeviceWatch watch(t / "usb");
  ASSERT_GE(watch.Fd(), 0);
  EXPECT_FALSE(watch.Changed());

  t.File("usb/001/004", 0);  // a phone plugged in
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());  // told once
  ASSERT_EQ(::unlink((t / "usb/001/004").c_str()), 0);
  EXPECT_TRUE(watch.Changed());

  // A bus that appears later is watched from then on.
  t.Dir("usb/002");
  EXPECT_TRUE(watch.Changed());
  t.File("usb/002/003", 0);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
}

TEST(UsbWatch, WithoutTheBusFolderNothingIsWatchedAndNothingFails) {
  TTempFolder t;
  TUsbDeviceWatch watch(t / "missing");
  EXPECT_EQ(watch.Fd(), -1);
  EXPECT_FALSE(watch.Changed());
}
