// Portable devices in the source list: every attached device, then each of its
// storages, named by the device's display name and, for a storage, "/" and the
// storage's name. Scanning such an item walks the device (engine/device).
#pragma once

#include <memory>
#include <vector>

#include "app/source_list.h"

class TPortableDeviceBackend;

// The items for the devices `backend` lists now; a device that cannot be opened is
// listed without its storages. Asks the devices, which takes a moment per device.
std::vector<TSourceItem> DeviceSourceItems(const std::shared_ptr<TPortableDeviceBackend>& backend);

// Puts `devices` after the drives and custom folders, before the entries that browse.
void AddDeviceSources(TSourceList& list, const std::vector<TSourceItem>& devices);
