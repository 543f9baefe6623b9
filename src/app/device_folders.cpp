/*
 * Lists the folders of portable devices one level at a time. Devices refreshes the manager and
 * gives each named device at its root object. Folders opens the parent's device and keeps only
 * readable folder objects that have a name, each with its joined source name, then closes the
 * device again.
 */
#include "app/device_folders.h"

#include "app/device_sources.h"

std::vector<TDeviceFolder> TDeviceFolderBrowser::Devices() {
  std::vector<TDeviceFolder> devices;
  if (!FAvailable) return devices;
  FDevices.RefreshDevices();
  for (int i = 0; i < FDevices.DeviceCount(); ++i) {
    const std::u16string name = FDevices.GetDevice(i).DisplayName();
    if (name.empty()) continue;
    // A display name that begins with "/" gets no source name, so the device is shown but cannot
    // be chosen.
    devices.push_back({name, NamesDeviceFolder(name) ? name : std::u16string(), i, kDeviceRootObject});
  }
  return devices;
}

std::vector<TDeviceFolder> TDeviceFolderBrowser::Folders(const TDeviceFolder& parent) {
  TDevice& device = FDevices.GetDevice(parent.Device);
  if (!device.Open()) throw TDeviceGone("The device could not be opened");
  std::vector<TDeviceFolder> folders;
  try {
    TDeviceContent& content = device.Content();
    for (const std::string& id : content.GetObjectIDs(parent.Object)) {
      // An object that cannot be read is left out, as the walk leaves it out.
      const std::optional<TPortableObject> o = content.ReadableValues(id);
      if (!o || !o->Folder) continue;
      const std::u16string name = ObjectNameOf(*o);
      if (name.empty()) continue;
      folders.push_back({name, DeviceFolderSourceName(parent.Source, name), parent.Device, id});
    }
  } catch (...) {
    device.Close();
    throw;
  }
  device.Close();
  return folders;
}
