/*
 * Wraps libmtp behind the portable-device interface, with one mutex held around every call.
 * Refresh detects raw devices and keys each by bus and device number in FDevices. Open and Close
 * count nested opens around one libmtp handle per device. Children lists either a device's
 * storages or a folder's files, caching each entry as a TPortableObject that Object later reads
 * back. MtpDeviceBackend hands out the single shared instance.
 */
#include "platform/portable_devices.h"

#include <libmtp.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// libmtp's handles are not to be shared between threads: one lock serialises every
// call, from the window's device list and from a scan alike.
class TMtpBackend final : public TPortableDeviceBackend {
 public:
  // Initialisation happens once, because MtpDeviceBackend creates only one instance.
  TMtpBackend() { LIBMTP_Init(); }
  // Releases every handle still held, whatever its open count.
  ~TMtpBackend() override {
    for (auto& [id, d] : FDevices)
      if (d.Handle) LIBMTP_Release_Device(d.Handle);
  }

  void Refresh() override {
    std::lock_guard<std::mutex> g(FLock);
    LIBMTP_raw_device_t* raw = nullptr;
    int count = 0;
    FIds.clear();
    // On a failed or empty detection FIds stays empty; entries from earlier refreshes remain in
    // FDevices.
    if (LIBMTP_Detect_Raw_Devices(&raw, &count) != LIBMTP_ERROR_NONE || !raw) return;
    for (int i = 0; i < count; ++i) {
      // For example, bus 3, device 7 gives "usb:3:7". Reusing the map entry for the same id keeps
      // its handle, open count and cached name across refreshes.
      const std::string id = "usb:" + std::to_string(raw[i].bus_location) + ":" + std::to_string(raw[i].devnum);
      TDeviceState& d = FDevices[id];
      d.Raw = raw[i];
      std::string description;
      if (raw[i].device_entry.vendor) description = raw[i].device_entry.vendor;
      // Gives "Vendor Product", or whichever of the two is present.
      if (raw[i].device_entry.product) description += (description.empty() ? "" : " ") + std::string(raw[i].device_entry.product);
      d.Description = description;
      FIds.push_back(id);
    }
    // The array is freed here; each entry used was first copied into d.Raw.
    std::free(raw);
  }

  std::vector<std::string> DeviceIds() override {
    std::lock_guard<std::mutex> g(FLock);
    return FIds;
  }

  std::string FriendlyName(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    TDeviceState* d = Find(device);
    if (!d) return {};
    if (!d->NameKnown) {
      // The name needs the device opened; it is kept, as opening takes a while.
      LIBMTP_mtpdevice_t* h = d->Handle ? d->Handle : LIBMTP_Open_Raw_Device_Uncached(&d->Raw);
      if (h) {
        char* name = LIBMTP_Get_Friendlyname(h);
        // Falls back to the model name when the friendly name is missing or empty.
        if (!name || !*name) {
          std::free(name);
          name = LIBMTP_Get_Modelname(h);
        }
        if (name) d->Name = name;
        std::free(name);
        // Set only after a successful open, so a failed open is retried on the next call. An empty
        // result is cached as well.
        d->NameKnown = true;
        if (!d->Handle) LIBMTP_Release_Device(h);
      }
    }
    return d->Name;
  }

  std::string Description(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    TDeviceState* d = Find(device);
    return d ? d->Description : std::string();
  }

  bool Open(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    TDeviceState* d = Find(device);
    if (!d) return false;
    if (d->Handle) {
      ++d->Opens;
      return true;
    }
    d->Handle = LIBMTP_Open_Raw_Device_Uncached(&d->Raw);
    if (!d->Handle) return false;
    d->Opens = 1;
    // Fetches the storage list that Children walks for the root object.
    LIBMTP_Get_Storage(d->Handle, LIBMTP_STORAGE_SORTBY_NOTSORTED);
    return true;
  }

  void Close(const std::string& device) override {
    std::lock_guard<std::mutex> g(FLock);
    TDeviceState* d = Find(device);
    if (!d || !d->Handle) return;
    // The source list, a device browser and a scan each open the device for a while;
    // the first to finish must not pull it away from the others.
    if (--d->Opens > 0) return;
    LIBMTP_Release_Device(d->Handle);
    d->Handle = nullptr;
    // The cached objects go with the handle, so after a reopen Object knows an object again only
    // once it has been listed anew.
    d->Objects.clear();
  }

  std::vector<std::string> Children(const std::string& device, const std::string& object) override {
    std::lock_guard<std::mutex> g(FLock);
    TDeviceState& d = Opened(device);
    std::vector<std::string> ids;
    // The root's children are the storages, with ids of the form "s:<storage id>".
    if (object == kDeviceRootObject) {
      for (LIBMTP_devicestorage_t* s = d.Handle->storage; s; s = s->next) {
        const std::string id = "s:" + std::to_string(s->id);
        TPortableObject o;
        const char* label = s->StorageDescription ? s->StorageDescription : s->VolumeIdentifier;
        // Uses the description, else the volume identifier, else a made-up name such as "Storage
        // 1".
        o.Name = label && *label ? label : "Storage " + std::to_string(s->id);
        o.Folder = true;
        d.Objects[id] = o;
        ids.push_back(id);
      }
      return ids;
    }
    uint32_t storage = 0, parent = 0;
    if (!ParseId(object, storage, parent)) throw std::runtime_error("Unknown object " + object);
    // The stack is cleared first, so ThrowOnError sees only errors from this listing.
    LIBMTP_Clear_Errorstack(d.Handle);
    LIBMTP_file_t* files = LIBMTP_Get_Files_And_Folders(d.Handle, storage, parent);
    // A null result can also mean an empty folder; ThrowOnError then returns and the result is an
    // empty list.
    if (!files) ThrowOnError(d);
    while (files) {
      LIBMTP_file_t* f = files;
      // Advances before f is destroyed at the end of the iteration.
      files = files->next;
      // ParseId reads this form back when this object is itself listed.
      const std::string id = "o:" + std::to_string(f->storage_id) + ":" + std::to_string(f->item_id);
      TPortableObject o;
      if (f->filename) o.Name = o.OriginalFileName = f->filename;
      o.Folder = f->filetype == LIBMTP_FILETYPE_FOLDER;
      o.HasSize = !o.Folder;
      o.Size = o.Folder ? 0 : f->filesize;
      // A zero date is treated as unknown.
      o.HasDate = f->modificationdate != 0;
      o.Modified = static_cast<int64_t>(f->modificationdate);
      d.Objects[id] = o;
      ids.push_back(id);
      LIBMTP_destroy_file_t(f);
    }
    return ids;
  }

  TPortableObject Object(const std::string& device, const std::string& object) override {
    std::lock_guard<std::mutex> g(FLock);
    TDeviceState& d = Opened(device);
    const auto it = d.Objects.find(object);
    // Only objects returned by a Children call made since the current open are known here.
    if (it == d.Objects.end()) throw std::runtime_error("Unknown object " + object);
    return it->second;
  }

 private:
  struct TDeviceState {
    LIBMTP_raw_device_t Raw{};
    LIBMTP_mtpdevice_t* Handle = nullptr;
    int Opens = 0;  // the Opens not yet matched by a Close
    std::string Name, Description;
    bool NameKnown = false;
    // What the listings said about each object; properties come from there.
    std::map<std::string, TPortableObject> Objects;
  };

  TDeviceState* Find(const std::string& id) {
    const auto it = FDevices.find(id);
    return it == FDevices.end() ? nullptr : &it->second;
  }
  TDeviceState& Opened(const std::string& id) {
    TDeviceState* d = Find(id);
    // Covers both a device not found by Refresh and one that is not open.
    if (!d || !d->Handle) throw TDeviceGone("The device is not open");
    return *d;
  }
  // "s:<storage>" is a storage's top folder, "o:<storage>:<item>" a folder in it.
  static bool ParseId(const std::string& id, uint32_t& storage, uint32_t& parent) {
    try {
      if (id.rfind("s:", 0) == 0) {
        // For example, "s:2" gives storage 2 at the storage's top folder. Non-digits make stoul
        // throw, which is caught below and gives false.
        storage = static_cast<uint32_t>(std::stoul(id.substr(2)));
        parent = LIBMTP_FILES_AND_FOLDERS_ROOT;
        return true;
      }
      if (id.rfind("o:", 0) == 0) {
        const size_t colon = id.find(':', 2);
        if (colon == std::string::npos) return false;
        // For example, "o:2:15" puts the colon at index 3, so the storage is 2 and the parent is
        // 15.
        storage = static_cast<uint32_t>(std::stoul(id.substr(2, colon - 2)));
        parent = static_cast<uint32_t>(std::stoul(id.substr(colon + 1)));
        return true;
      }
    } catch (const std::exception&) {
    }
    return false;
  }
  // An empty listing and a failed one look alike; the error stack tells them apart.
  static void ThrowOnError(TDeviceState& d) {
    LIBMTP_error_t* e = LIBMTP_Get_Errorstack(d.Handle);
    if (!e) return;
    const LIBMTP_error_number_t kind = e->errornumber;
    const std::string text = e->error_text ? e->error_text : "unknown error";
    LIBMTP_Clear_Errorstack(d.Handle);
    // These kinds mean the connection itself is lost. Any other error fails only this listing.
    if (kind == LIBMTP_ERROR_NO_DEVICE_ATTACHED || kind == LIBMTP_ERROR_USB_LAYER || kind == LIBMTP_ERROR_CONNECTING ||
        kind == LIBMTP_ERROR_PTP_LAYER)
      throw TDeviceGone(text);
    throw std::runtime_error(text);
  }

  std::mutex FLock;
  std::map<std::string, TDeviceState> FDevices;
  std::vector<std::string> FIds;
};

}  // namespace

std::shared_ptr<TPortableDeviceBackend> MtpDeviceBackend() {
  // A function-local static is built once, with thread-safe initialisation, and lives until the
  // process exits.
  static const std::shared_ptr<TPortableDeviceBackend> backend = std::make_shared<TMtpBackend>();
  return backend;
}
