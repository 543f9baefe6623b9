/*
 * Builds the source-list entries for portable devices and places them in the list.
 * DeviceSourceItems adds an item for each named device and, when the device opens, one for each
 * root object whose name joins cleanly. Errors are logged rather than raised. AddDeviceSources
 * then splices these items, plus one entry for browsing device folders, in front of the first
 * browse entry.
 */
#include "app/device_sources.h"

#include <algorithm>

#include "app/debugutils.h"
#include "base/translate.h"
#include "engine/device/device_wrappers.h"

std::u16string DeviceFolderSourceName(std::u16string_view parent, std::u16string_view name) {
  // For example, parent "Phone" and name "DCIM" give "Phone/DCIM"; the name "a/b" gives empty,
  // since the walk would split it into two names.
  if (parent.empty() || name.empty() || name.find(u'/') != std::u16string_view::npos) return {};
  return std::u16string(parent) + u"/" + std::u16string(name);
}

bool NamesDeviceFolder(std::u16string_view source) { return !source.empty() && source[0] != u'/'; }

std::vector<TSourceItem> DeviceSourceItems(const std::shared_ptr<TPortableDeviceBackend>& backend) {
  std::vector<TSourceItem> items;
  if (!backend) return items;
  try {
    TDeviceManager devices(backend);
    devices.RefreshDevices();
    for (int i = 0; i < devices.DeviceCount(); ++i) {
      TDevice& d = devices.GetDevice(i);
      const std::u16string name = d.DisplayName();
      if (name.empty()) continue;
      items.push_back({name, DT_MTPDEVICE, name, d.ID(), {}});
      if (!d.Open()) continue;
      try {
        TDeviceContent& content = d.Content();
        for (const std::string& id : content.GetObjectIDs(kDeviceRootObject)) {
          const std::u16string storage = DeviceFolderSourceName(name, content.GetObject(id).GetName());
          if (!storage.empty()) items.push_back({storage, DT_MTPDEVICE, storage, d.ID(), {}});
        }
      } catch (const std::exception& e) {
        LogLine(std::string("Portable device storages: ") + e.what());
      }
      d.Close();
    }
  } catch (const std::exception& e) {
    LogLine(std::string("Portable devices: ") + e.what());
  }
  return items;
}

void AddDeviceSources(TSourceList& list, const std::vector<TSourceItem>& devices) {
  if (devices.empty()) return;
  // The browse entries have no path; the first of them follows the devices.
  const auto at = std::find_if(list.Items.begin(), list.Items.end(), [](const TSourceItem& item) {
    // Devices already in the list also have no path, so they are skipped when looking for the
    // first browse entry; with none found, the devices go last.
    return item.Path.empty() && item.Kind != DT_MTPDEVICE;
  });
  const int position = static_cast<int>(at - list.Items.begin());
  std::vector<TSourceItem> added = devices;
  added.push_back({u"<" + Translate(u"选择设备文件夹") + u"...>", DT_DEVICEFOLDER, {}, {}, {}});
  list.Items.insert(at, added.begin(), added.end());
  // A default at or after the insertion point moves by the number inserted: 3 devices plus the
  // browse entry, inserted at 4, move a default of 5 to 9.
  if (list.DefaultIndex >= position) list.DefaultIndex += static_cast<int>(added.size());
}
