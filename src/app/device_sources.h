// Portable devices in the source list: every attached device, then each of its
// storages, named by the device's display name and, for a storage, "/" and the
// storage's name; a folder deeper down is named the same way, one more "/" and name
// per level. Scanning such an item walks the device (engine/device).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/source_list.h"

class TPortableDeviceBackend;

// The source name of the folder `name` inside the device or device folder whose source
// name is `parent`: the two joined by "/", as the device walk splits them again. Empty
// when no such name can reach the folder: `parent` is empty, or `name` is empty or
// holds a "/" itself (the walk would take it for two names).
std::u16string DeviceFolderSourceName(std::u16string_view parent, std::u16string_view name);

// Whether a custom folder names a folder on a portable device ("Phone/DCIM") rather
// than a folder of this machine. The folder picker gives only absolute paths, so a name
// that does not begin with "/" is a device's; walked as a folder, it would be taken
// relative to whatever the working directory happens to be.
bool NamesDeviceFolder(std::u16string_view source);

// The items for the devices `backend` lists now; a device that cannot be opened is
// listed without its storages. Asks the devices, which takes a moment per device.
std::vector<TSourceItem> DeviceSourceItems(const std::shared_ptr<TPortableDeviceBackend>& backend);

// Puts `devices` after the drives and custom folders, followed by the entry that browses
// the devices' folders, before the other entries that browse. No devices: no entries.
void AddDeviceSources(TSourceList& list, const std::vector<TSourceItem>& devices);
