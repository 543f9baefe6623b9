// The device wrapper classes: a device manager with its devices, a device's content and
// its objects, over whichever backend lists them (platform/portable_devices.h). The
// device walk and the source list use only these.
//
// Names come back decoded from UTF-8 the way file names are (bytes that are not UTF-8
// keep their value, base/name_codec.h), and stay names: nothing here joins them into
// paths.
//
// A manager and its devices belong to one thread at a time; the backend underneath is
// shared and serialises itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/portable_devices.h"

class TDeviceManager;
class TDevice;
class TDeviceContent;

class TDeviceObject {
 public:
  TDeviceObject(TDeviceContent& content, std::string id) : FContent(content), FID(std::move(id)) {}
  const std::string& ID() const { return FID; }
  // The object's properties; throws TDeviceGone or std::runtime_error.
  TPortableObject GetValues() const;
  // Its original file name, else its name.
  std::u16string GetName() const;

 private:
  TDeviceContent& FContent;
  std::string FID;
};

class TDeviceContent {
 public:
  explicit TDeviceContent(TDevice& device) : FDevice(device) {}
  std::vector<std::string> GetObjectIDs(const std::string& parent) const;
  TDeviceObject GetObject(const std::string& id) { return TDeviceObject(*this, id); }
  // The properties of object `id`, or none when only that object cannot be read; throws
  // TDeviceGone when the device no longer answers.
  std::optional<TPortableObject> ReadableValues(const std::string& id);
  TDevice& Device() const { return FDevice; }

 private:
  TDevice& FDevice;
};

class TDevice {
 public:
  TDevice(TDeviceManager& manager, std::string id) : FID(std::move(id)), FManager(manager) {}
  ~TDevice();
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

  // False when the device cannot be opened; throws "Device is already opened".
  bool Open();
  // Throws "Device not opened" when it is not open.
  void Close();
  bool IsOpen() const { return FIsOpen; }
  TDeviceContent& Content();
  const std::string& ID() const { return FID; }
  std::u16string FriendlyName() const;
  std::u16string Description() const;
  // The friendly name without surrounding blanks; when that is empty, the description.
  std::u16string DisplayName() const;
  TPortableDeviceBackend& Backend() const;

 private:
  std::unique_ptr<TDeviceContent> FContent;
  std::string FID;
  bool FIsOpen = false;
  TDeviceManager& FManager;
};

class TDeviceManager {
 public:
  explicit TDeviceManager(std::shared_ptr<TPortableDeviceBackend> backend) : FManager(std::move(backend)) {}
  // Asks the backend for its devices, once: afterwards it does nothing more.
  void RefreshDevices();
  int DeviceCount() const { return static_cast<int>(FDevices.size()); }
  TDevice& GetDevice(int index) { return *FDevices.at(static_cast<size_t>(index)); }
  // The first device whose display name is `name`, ignoring letter case; nil for none.
  TDevice* FindDevice(std::u16string_view name);
  TPortableDeviceBackend& Backend() const { return *FManager; }

 private:
  std::vector<std::unique_ptr<TDevice>> FDevices;
  bool FDevicesAvailable = false;
  std::shared_ptr<TPortableDeviceBackend> FManager;
};

// An object's name from its properties: its original file name, else its name.
std::u16string ObjectNameOf(const TPortableObject& o);

// Names compared the way device and object names are looked up: ignoring case.
bool SameDeviceName(std::u16string_view a, std::u16string_view b);
