// A portable device walked like a folder: the source names the device and a folder
// on it, the device's objects become records under a root of that name.
//
// The walk asks the device for one folder's children at a time and keeps the folders
// still to list on a stack of its own, so a device that reports an absurdly deep tree
// cannot exhaust the thread's stack, and it descends into each object once, so one that
// lists itself (or an ancestor) among its children cannot keep it busy forever. Names
// are stored as names: one holding "/" or ".." is an entry of that name, nothing more.
// Nothing is ever written to the device.
#include <algorithm>
#include <unordered_set>

#include "base/name_codec.h"
#include "engine/device/device_wrappers.h"
#include "engine/store/fresh_root.h"
#include "engine/store/ntfs_files.h"

namespace {

constexpr uint64_t kFirstWalkRecNo = 24;
constexpr size_t kMaxNameLength = 255;

// The components of the path inside the device; empty ones (a doubled "/") are skipped.
std::vector<std::u16string> InnerPath(std::u16string_view rest) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(u'/', start);
    if (end == std::u16string_view::npos) end = rest.size();
    if (end > start) parts.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::u16string ObjectName(const TPortableObject& o) {
  std::u16string name = ObjectNameOf(o);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// Seconds since 1970 as a record date, without any time-zone conversion.
TDateTime DeviceDate(int64_t seconds) { return 25569.0 + static_cast<double>(seconds) / 86400.0; }

}  // namespace

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::CreateDevice(std::u16string source,
                                                       std::shared_ptr<TPortableDeviceBackend> devices) {
  auto store = std::make_unique<TNTFS_FILES>(std::move(source), true);
  store->FMTPDevMan.reset(new TDeviceManager(std::move(devices)));
  return store;
}

void TNTFS_FILES::GetMTPIDFromFriendlyName(const std::u16string& fname, std::string& mtpid, std::string& parentid) {
  mtpid.clear();
  parentid.clear();
  FMTPDevice = nullptr;
  FMTPDeviceID.clear();
  if (!FMTPDevMan) return;
  FMTPDevMan->RefreshDevices();
  // The longest display name the source starts with, followed by "/" or the end: a
  // device's name may itself contain "/".
  TDevice* device = nullptr;
  size_t nameLength = 0;
  for (int i = 0; i < FMTPDevMan->DeviceCount(); ++i) {
    TDevice& d = FMTPDevMan->GetDevice(i);
    const std::u16string name = d.DisplayName();
    if (name.empty() || name.size() > fname.size() || name.size() < nameLength) continue;
    if (fname.size() > name.size() && fname[name.size()] != u'/') continue;
    if (!SameDeviceName(std::u16string_view(fname).substr(0, name.size()), name)) continue;
    device = &d;
    nameLength = name.size();
  }
  if (!device || !device->Open()) return;
  FMTPDevice = device;
  FMTPDeviceID = device->ID();
  mtpid = FMTPDeviceID;
  std::string current = kDeviceRootObject;
  try {
    TDeviceContent& content = device->Content();
    for (const std::u16string& part : InnerPath(std::u16string_view(fname).substr(nameLength))) {
      // Names are matched ignoring case, but a folder holding both "Music" and "music"
      // gives each its own: the exact name wins over the first one alike in case.
      std::string exact, alike;
      for (const std::string& id : content.GetObjectIDs(current)) {
        const std::optional<TPortableObject> o = content.ReadableValues(id);
        if (!o) continue;  // an object that cannot be read is not the one
        const std::u16string name = ObjectNameOf(*o);
        if (name == part) {
          exact = id;
          break;
        }
        if (alike.empty() && SameDeviceName(name, part)) alike = id;
      }
      current = exact.empty() ? alike : exact;
      if (current.empty()) break;
    }
  } catch (...) {
    device->Close();
    throw;
  }
  parentid = current;
  device->Close();
}

void TNTFS_FILES::DoDeviceScan(const TWalkExclusion* exclusion) {
  std::u16string rootName = FSource;
  while (rootName.size() > 1 && rootName.back() == u'/') rootName.pop_back();
  SetPathDelimiter(u'/');
  PMFT_RECORD root = StartFromFreshRoot(*this, rootName);

  int64_t files = 0, folders = 0;
  double totscore = 0;
  auto report = [&] {
    if (OnProgress) OnProgress(index, static_cast<int>(std::min(totscore, 1.0) * 100), files, folders);
  };
  const std::string source = NameToBytes(rootName);
  std::string mtpid, parentid;
  try {
    GetMTPIDFromFriendlyName(rootName, mtpid, parentid);
  } catch (const std::exception& e) {
    SetError("The portable device of " + source + " did not answer: " + e.what());
  }
  if (WasError) {
  } else if (mtpid.empty()) {
    SetError("No portable device for " + source + " is attached");
  } else if (parentid.empty()) {
    SetError("The folder " + source + " was not found on the device");
  } else if (!FMTPDevice->Open()) {
    SetError("The portable device of " + source + " could not be opened");
  }
  if (WasError) {
    report();
    return;
  }

  struct TPending {
    PMFT_RECORD Folder;
    std::string Id;
    double Score;
  };
  std::vector<TPending> pending{{root, parentid, 1.0}};
  std::unordered_set<std::string> listed{parentid};
  uint64_t nextRecNo = kFirstWalkRecNo;
  TDeviceContent& content = FMTPDevice->Content();
  try {
    while (!pending.empty() && !Cancelled()) {
      const TPending folder = pending.back();
      pending.pop_back();
      std::vector<std::string> children;
      try {
        children = content.GetObjectIDs(folder.Id);
      } catch (const TDeviceGone&) {
        throw;
      } catch (const std::exception&) {
        // A folder that cannot be listed counts as empty.
      }
      std::vector<TPending> below;
      for (const std::string& id : children) {
        if (Cancelled()) break;
        const std::optional<TPortableObject> read = content.ReadableValues(id);
        if (!read) continue;  // a child that cannot be read is skipped
        const TPortableObject& o = *read;
        const std::u16string name = ObjectName(o);
        if (name.empty()) continue;
        PMFT_RECORD r = NewRecord();
        r->RecNo = nextRecNo++;
        r->ParentMFTRec = folder.Folder;
        SetRecordName(r, name);
        r->FileRecFlags = o.Folder ? FRF_FOLDER : 0;
        r->DOSAttrib = 0;
        r->FileSize = r->AllocSize = !o.Folder && o.HasSize ? o.Size : 0;
        r->ModifiedDate = o.HasDate ? DeviceDate(o.Modified) : 0;
        if (o.Folder) {
          ++folders;
        } else if (++files % 100 == 0) {
          report();
        }
        if (exclusion && exclusion->Excluded(*r)) {
          DisposeRecord(r);
          continue;
        }
        AddToFileList(r);
        if (o.Folder) {
          AddToDirList(r);
          if (listed.insert(id).second) below.push_back({r, id, 0});
        }
      }
      if (below.empty()) {
        totscore += folder.Score;
      } else {
        // Listed in the device's order: the first child is taken first.
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
          it->Score = folder.Score / static_cast<double>(below.size());
          pending.push_back(*it);
        }
      }
      report();
    }
  } catch (const TDeviceGone& e) {
    SetError("The portable device " + source + " was disconnected during the scan (" + e.what() +
             "); what was read until then is shown");
  } catch (const std::exception& e) {
    SetError(std::string("Scanning the portable device failed: ") + e.what());
  }
  try {
    if (FMTPDevice->IsOpen()) FMTPDevice->Close();
  } catch (const std::exception&) {
  }
  report();
}
