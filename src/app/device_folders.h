// The folders of the attached portable devices, one level at a time, for a browser that
// lists a node's children only when it is opened: the devices, a device's storages,
// then a folder's folders (files are left out). Each listing opens the device, asks it
// and closes it again, so nothing stays open while the user looks around.
//
// Every folder carries the source name that scans it (app/device_sources.h), or none
// when no name can reach it: a name holding "/", or a device whose display name begins
// with "/" and so reads as a path of this machine. Such folders are still shown and
// opened; they cannot be chosen.
//
// A browser belongs to one thread at a time (the one listing); the backend underneath
// serialises itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/device/device_wrappers.h"

struct TDeviceFolder {
  std::u16string Name;    // as the device gives it: shown, never parsed
  std::u16string Source;  // the source name that scans it; empty when none can
  int Device = -1;        // the device it is on, by the browser's numbering
  std::string Object;     // its object identifier (kDeviceRootObject for the device)
};

class TDeviceFolderBrowser {
 public:
  // A nil backend (no device support) has no devices.
  explicit TDeviceFolderBrowser(std::shared_ptr<TPortableDeviceBackend> backend)
      : FAvailable(backend != nullptr), FDevices(std::move(backend)) {}

  // The attached devices with a display name, in the system's order. Asks the system
  // once; later calls give the same devices.
  std::vector<TDeviceFolder> Devices();
  // The folders (storages, for a device) directly inside `parent`, in the device's
  // order. Throws TDeviceGone when the device cannot be opened or stops answering, and
  // std::runtime_error when only this folder cannot be listed.
  std::vector<TDeviceFolder> Folders(const TDeviceFolder& parent);

 private:
  bool FAvailable;
  TDeviceManager FDevices;
};
