// What a scan request names: the kind code of a source-list item. The codes are stable
// numbers because they are kept with the items and compared by other parts.
#pragma once

enum TSourceKind : int {
  DT_DRIVE = 0,        // a mounted file system, scanned by walking its folders
  DT_NTFSDRIVE = 1,    // a mounted NTFS file system whose device can be read directly
  DT_FOLDER = 2,       // browse for a folder
  DT_MFTFILE = 3,      // open a .MFT dump
  DT_CSVFILE = 4,      // open an exported CSV/TSV file
  DT_SUBST = 5,        // a bind mount: a folder of another file system shown again
  DT_NETWORK = 6,      // a network file system (nfs, cifs, sshfs, 9p, ...)
  DT_MULTIPLE = 7,     // several sources at once
  DT_USERFOLDER = 8,   // a custom folder from the configuration
  DT_MTPDEVICE = 9,    // a portable (MTP/PTP) device
  DT_DEVICEFOLDER = 10,  // browse for a folder on a portable device
};

// Items that stand for a mounted file system (their path is its mount point).
inline bool IsDriveKind(int kind) {
  return kind == DT_DRIVE || kind == DT_NTFSDRIVE || kind == DT_SUBST || kind == DT_NETWORK;
}
