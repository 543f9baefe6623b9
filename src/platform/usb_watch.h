// Notice of USB devices being plugged in and out (a phone or a camera, which mounts no
// file system and so never shows in the mount table): the kernel's device nodes under
// /dev/bus/usb, one folder per bus and one node per device, watched with inotify. An
// event loop watches Fd() for reading and calls Changed(); nothing polls on a timer.
#pragma once

#include <string>

class TUsbDeviceWatch {
 public:
  // Watches `busFolder` and each bus folder in it; Fd() is -1 when it cannot (no such
  // folder, as in some containers: nothing is then seen).
  explicit TUsbDeviceWatch(std::string busFolder = "/dev/bus/usb");
  ~TUsbDeviceWatch();
  TUsbDeviceWatch(const TUsbDeviceWatch&) = delete;
  TUsbDeviceWatch& operator=(const TUsbDeviceWatch&) = delete;

  int Fd() const { return FFd; }
  // Reads what the kernel reported since the last look, without waiting: true when a
  // device (or a whole bus) came or went. A new bus folder is watched from then on.
  bool Changed();

 private:
  void WatchBus(const std::string& folder);

  std::string FBusFolder;
  int FFd = -1;
  int FTop = -1;  // the watch on the bus folder itself
};
