// What a folder walk needs to know about the mounts around its root: which mount points
// lie below it (they are recorded but not entered), and whether the root itself is on a
// network file system (listings there wait on the network, so more threads help).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/mount_table.h"

struct TMountScope {
  bool TableRead = false;  // the mount table could be read
  bool RootOnNetwork = false;
  std::string RootFsType;
  // Mount points strictly below the root, relative to it ("media/usb", no leading '/').
  std::unordered_set<std::string> MountPointsBelow;
};

// For the folder `rootPath` (resolved through links first) and the given mount table.
TMountScope MountScopeOf(const std::string& rootPath, const std::vector<TMountEntry>& table);
// The same for the current process's mount table.
TMountScope MountScopeOf(const std::string& rootPath);

// nfs, cifs/smb3, sshfs, 9p and the other file systems whose data is across a network.
bool IsNetworkFsType(std::string_view fsType);
