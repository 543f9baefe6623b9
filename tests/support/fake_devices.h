// A portable-device backend for tests: devices and their object trees in memory. Every
// call takes one lock, as the real one does: the window lists devices on its thread
// while a scan walks one on another. A device can be made to vanish after a number of
// listings, as one unplugged in the middle of a scan, or slow to list, as a phone with
// a large folder is.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "platform/portable_devices.h"

class TFakeDeviceBackend : public TPortableDeviceBackend {
 public:
  struct TFakeObject {
    std::string Parent;
    TPortableObject Props;
  };

  // A device and its storages' parent; objects are added below kDeviceRootObject.
  void AddDevice(const std::string& id, const std::string& friendlyName, const std::string& description = "Fake player") {
    std::lock_guard<std::mutex> g(FLock);
    FDevices[id].Friendly = friendlyName;
    FDevices[id].Description = description;
    FOrder.push_back(id);
  }
  // An object `id` under `parent` ("DEVICE" for a storage).
  void Add(const std::string& device, const std::string& id, const std::string& parent, const std::string& name,
           bool folder, uint64_t size = 0, int64_t modified = 0, const std::string& originalName = "-") {
    std::lock_guard<std::mutex> g(FLock);
    TFakeObject o;
    o.Parent = parent;
    o.Props.Name = name;
    o.Props.OriginalFileName = originalName == "-" ? name : originalName;
    o.Props.Folder = folder;
    o.Props.HasSize = !folder;
    o.Props.Size = size;
    o.Props.HasDate = modified != 0;
    o.Props.Modified = modified;
    FDevices[device].Objects[id] = o;
    FDevices[device].Children[parent].push_back(id);
  }
  // Lists `child` (again) among `parent`'s children.
  void Link(const std::string& device, const std::string& parent, const std::string& child) {
    std::lock_guard<std::mutex> g(FLock);
    FDevices[device].Children[parent].push_back(child);
  }
  // After `listings` more listings of its objects the device is gone.
  void VanishAfter(const std::string& device, int listings) {
    std::lock_guard<std::mutex> g(FLock);
    FDevices[device].VanishAfter = listings;
  }
  // Every later listing of the device takes this long (without holding the backend).
  void SlowListings(const std::string& device, int milliseconds) {
    std::lock_guard<std::mutex> g(FLock);
    FDevices[device].ListingDelayMs = milliseconds;
  }
  int Listings(const std::string& device) {
    std::lock_guard<std::mutex> g(FLock);
    return FDevices[device].ListingCount;
  }

  void Refresh() override {}
  std::vector<std::string> DeviceIds() override {
    std::lock_guard<std::mutex> g(FLock);
    return FOrder;
  }
  std::string FriendlyName(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    return FDevices[device].Friendly;
  }
  std::string Description(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    return FDevices[device].Description;
  }
  bool Open(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    TDev& d = FDevices[device];
    if (d.Gone) return false;
    ++d.OpenCount;
    return true;
  }
  void Close(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    --FDevices[device].OpenCount;
  }
  std::vector<std::string> Children(const std::string& device, const std::string& object) override {
    int delay = 0;
    {
      std::lock_guard<std::mutex> g(FLock);
      delay = FDevices[device].ListingDelayMs;
    }
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard<std::mutex> g(FLock);
    TDev& d = Answering(device);
    ++d.ListingCount;
    if (d.VanishAfter >= 0 && d.VanishAfter-- == 0) {
      d.Gone = true;
      throw TDeviceGone("the device was unplugged");
    }
    if (object != kDeviceRootObject && !d.Objects.count(object)) throw std::runtime_error("no such object");
    return d.Children[object];
  }
  TPortableObject Object(const std::string& device, const std::string& object) override {
    std::lock_guard<std::mutex> g(FLock);
    TDev& d = Answering(device);
    const auto it = d.Objects.find(object);
    if (it == d.Objects.end()) throw std::runtime_error("no such object");
    return it->second.Props;
  }
  // Whether every Open was matched by a Close.
  bool AllClosed() {
    std::lock_guard<std::mutex> g(FLock);
    for (const auto& [id, d] : FDevices)
      if (d.OpenCount != 0) return false;
    return true;
  }

 private:
  struct TDev {
    std::string Friendly, Description;
    std::map<std::string, TFakeObject> Objects;
    std::map<std::string, std::vector<std::string>> Children;
    int VanishAfter = -1;
    int ListingCount = 0;
    int ListingDelayMs = 0;
    int OpenCount = 0;
    bool Gone = false;
  };
  TDev& Answering(const std::string& device) {
    TDev& d = FDevices[device];
    if (d.Gone || d.OpenCount <= 0) throw TDeviceGone("the device does not answer");
    return d;
  }
  std::mutex FLock;
  std::map<std::string, TDev> FDevices;
  std::vector<std::string> FOrder;
};
