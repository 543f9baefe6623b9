/*
 * Wraps a portable-device backend as a manager, its devices, a device's content and its objects.
 * Each object keeps a reference to the one above it, and all reach the backend through the
 * manager's shared pointer. A device must be open before Close, and closing drops its cached
 * content. Objects are only IDs whose properties are fetched again on every call.
 */
#include "engine/device/device_wrappers.h"

#include <stdexcept>

#include "base/fold_table.h"
#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"

TPortableObject TDeviceObject::GetValues() const {
  TDevice& d = FContent.Device();
  return d.Backend().Object(d.ID(), FID);
}

std::u16string TDeviceObject::GetName() const { return ObjectNameOf(GetValues()); }

std::u16string ObjectNameOf(const TPortableObject& o) {
  return NameFromBytes(o.OriginalFileName.empty() ? o.Name : o.OriginalFileName);
}

std::vector<std::string> TDeviceContent::GetObjectIDs(const std::string& parent) const {
  return FDevice.Backend().Children(FDevice.ID(), parent);
}

std::optional<TPortableObject> TDeviceContent::ReadableValues(const std::string& id) {
  try {
    // Only TDeviceGone passes through: a vanished device ends the caller's walk, while one
    // unreadable object just yields no value.
    return GetObject(id).GetValues();
  } catch (const TDeviceGone&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TDevice::~TDevice() {
  // Calls the backend directly, skipping Close's state check and its reset of FContent.
  if (FIsOpen) Backend().Close(FID);
}

bool TDevice::Open() {
  // A failed open leaves FIsOpen false, so Open may be tried again.
  if (FIsOpen) throw std::runtime_error("Device is already opened");
  FIsOpen = Backend().Open(FID);
  return FIsOpen;
}

void TDevice::Close() {
  if (!FIsOpen) throw std::runtime_error("Device not opened");
  // Dropped before the backend closes, so a later Content() builds a new one.
  FContent.reset();
  FIsOpen = false;
  Backend().Close(FID);
}

TDeviceContent& TDevice::Content() {
  if (!FContent) FContent = std::make_unique<TDeviceContent>(*this);
  return *FContent;
}

std::u16string TDevice::FriendlyName() const { return NameFromBytes(Backend().FriendlyName(FID)); }
std::u16string TDevice::Description() const { return NameFromBytes(Backend().Description(FID)); }

std::u16string TDevice::DisplayName() const {
  std::u16string name;
  try {
    // A friendly name that cannot be read counts as empty.
    name = FriendlyName();
  } catch (const std::exception&) {
  }
  const size_t b = name.find_first_not_of(u' ');
  // Trims only U+0020: "  Phone " gives "Phone", and a name of nothing but spaces falls back to
  // the description.
  name = b == std::u16string::npos ? std::u16string() : name.substr(b, name.find_last_not_of(u' ') - b + 1);
  if (!name.empty()) return name;
  try {
    return Description();
  } catch (const std::exception&) {
    return {};
  }
}

TPortableDeviceBackend& TDevice::Backend() const { return FManager.Backend(); }

void TDeviceManager::RefreshDevices() {
  // Once any device was found, later calls return at once and do not see devices attached
  // afterwards; when none were found, the next call asks again.
  if (FDevicesAvailable) return;
  FManager->Refresh();
  for (const std::string& id : FManager->DeviceIds()) FDevices.push_back(std::make_unique<TDevice>(*this, id));
  FDevicesAvailable = !FDevices.empty();
}

TDevice* TDeviceManager::FindDevice(std::u16string_view name) {
  for (const auto& d : FDevices)
    if (SameDeviceName(d->DisplayName(), name)) return d.get();
  return nullptr;
}

void TDeviceManagerDeleter::operator()(TDeviceManager* manager) const { delete manager; }

bool SameDeviceName(std::u16string_view a, std::u16string_view b) {
  // Lengths are compared before folding, so names of different lengths never match.
  if (a.size() != b.size()) return false;
  std::u16string x(a), y(b);
  FoldString(x);
  FoldString(y);
  return x == y;
}
