// Portable devices (phones, cameras, media players) attached over MTP or PTP: the
// platform's view of them, a tree of objects per device, behind one interface so that
// the device walk (engine/device) never knows whether it talks to libmtp or to a fake.
//
// Everything a device says is untrusted: names may hold "/", "..", control characters
// or bytes that are not UTF-8, identifiers may repeat, a folder may list itself. The
// callers treat names as names and never as paths.
//
// Implementations are called from the window's thread (listing devices) and from scan
// threads (walking one) at the same time, and must serialise their own state.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The identifier of a device's root object, whose children are its storages.
inline constexpr const char* kDeviceRootObject = "DEVICE";

struct TPortableObject {
  std::string Name;              // the object's name, bytes as the device gives them
  std::string OriginalFileName;  // the file name, when the device reports one
  bool Folder = false;           // a folder, or a storage (a functional object)
  bool HasSize = false;
  uint64_t Size = 0;
  bool HasDate = false;
  int64_t Modified = 0;  // seconds since 1970 as the device reports them (no zone applied)
};

// The device no longer answers (unplugged, switched off, its connection reset).
struct TDeviceGone : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TPortableDeviceBackend {
 public:
  virtual ~TPortableDeviceBackend() = default;
  // Asks the system for the attached devices again.
  virtual void Refresh() = 0;
  // The identifiers of the devices found by the last Refresh.
  virtual std::vector<std::string> DeviceIds() = 0;
  // The name the device gives itself (may be empty), and a description of its model.
  virtual std::string FriendlyName(const std::string& device) = 0;
  virtual std::string Description(const std::string& device) = 0;
  // False when the device cannot be opened (gone, or busy with another program). Opens
  // nest: the device stays open until every successful Open has had its Close.
  virtual bool Open(const std::string& device) = 0;
  virtual void Close(const std::string& device) = 0;
  // The children of an object of an open device. Throws TDeviceGone when the device no
  // longer answers, std::runtime_error when only this object cannot be listed.
  virtual std::vector<std::string> Children(const std::string& device, const std::string& object) = 0;
  // An object's properties; throws like Children.
  virtual TPortableObject Object(const std::string& device, const std::string& object) = 0;
};

// The MTP/PTP devices of this machine through libmtp; one for the process.
std::shared_ptr<TPortableDeviceBackend> MtpDeviceBackend();
