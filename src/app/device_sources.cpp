#include "app/device_sources.h"

#include <algorithm>

#include "app/debugutils.h"
#include "engine/device/device_wrappers.h"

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
          const std::u16string storage = content.GetObject(id).GetName();
          if (!storage.empty()) items.push_back({name + u"/" + storage, DT_MTPDEVICE, name + u"/" + storage, d.ID(), {}});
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
    return item.Path.empty() && item.Kind != DT_MTPDEVICE;
  });
  const int position = static_cast<int>(at - list.Items.begin());
  list.Items.insert(at, devices.begin(), devices.end());
  if (list.DefaultIndex >= position) list.DefaultIndex += static_cast<int>(devices.size());
}
