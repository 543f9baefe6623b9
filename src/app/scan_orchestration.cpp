#include "app/scan_orchestration.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "app/debugutils.h"
#include "app/device_sources.h"
#include "app/drive_utils.h"
#include "app/mft_helper_client.h"
#include "platform/portable_devices.h"
#include "base/translate.h"
#include "base/name_codec.h"
#include "engine/mft/mft_subtree.h"
#include "platform/file_entry.h"
#include "platform/local_time.h"
#include "platform/mount_table.h"
#include "platform/ntfs_volume.h"

namespace fs = std::filesystem;

namespace {

enum class TNtfsAccess { None, Direct, Helper };

std::u16string WithoutTrailingSlash(std::u16string p) {
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p;
}

bool IsLocalDrive(const TSourceItem& d) { return d.Kind == DT_DRIVE || d.Kind == DT_NTFSDRIVE; }

// How the MFT of a drive item can be read: directly, through the helper, or not at all
// (the drive is then walked).
TNtfsAccess AccessOf(const TSourceItem& d, bool helperAllowed, const TScanEnvironment& env) {
  if (!IsLocalDrive(d) || (d.Kind == DT_DRIVE && !IsNtfsMountType(d.FsType))) return TNtfsAccess::None;
  if (env.CanReadVolume && env.CanReadVolume(d.Device)) return TNtfsAccess::Direct;
  if (helperAllowed && env.HelperCommand && !d.Device.empty() && d.Device[0] == '/') return TNtfsAccess::Helper;
  return TNtfsAccess::None;
}

// The local drive whose file system holds `path` (already free of links): the longest
// mount point above it, provided no other mount lies in between.
const TSourceItem* DriveHolding(const TSourceList& sources, const std::string& path) {
  const TSourceItem* best = nullptr;
  size_t bestLength = 0;
  for (const TSourceItem& d : sources.Items) {
    if (!IsLocalDrive(d)) continue;
    const std::string mount = NameToBytes(d.Path);
    const bool holds = mount == "/" ? path.starts_with('/')
                                    : path.starts_with(mount) && (path.size() == mount.size() || path[mount.size()] == '/');
    if (holds && mount.size() + 1 > bestLength) {
      best = &d;
      bestLength = mount.size() + 1;
    }
  }
  return best && OnSameFileSystem(NameToBytes(best->Path), path) ? best : nullptr;
}

// The drive item a device is mounted as, if any.
const TSourceItem* DriveOfDevice(const TSourceList& sources, const std::string& device) {
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  if (ec) return nullptr;
  for (const TSourceItem& d : sources.Items) {
    if (!IsLocalDrive(d) || d.Device.empty() || d.Device[0] != '/') continue;
    std::error_code ec2;
    if (fs::canonical(d.Device, ec2) == real && !ec2) return &d;
  }
  return nullptr;
}

}  // namespace

TScanEnvironment TScanEnvironment::OfProcess(TSourceList sources) {
  TScanEnvironment env;
  env.Sources = std::move(sources);
  env.CanReadVolume = &IsReadableNtfsDevice;
  env.HelperCommand = &MftHelperCommand;
  env.Devices = MtpDeviceBackend();
  return env;
}

TScanOrchestrator::~TScanOrchestrator() {
  Cancel();
  tm.clear();  // joins the threads before the stores go
}

void TScanOrchestrator::Clear() {
  tm.clear();
  std::lock_guard<std::mutex> g(FStoresLock);
  m.clear();
  FSlots.clear();
  FErrors.clear();
  FCurrentDrive.clear();
  FCancelled = false;
}

void TScanOrchestrator::AddStore(TSlot slot, const std::function<std::unique_ptr<TNTFS_FILES>()>& make,
                                 const TScanRequest& request) {
  std::unique_ptr<TNTFS_FILES> store;
  try {
    store = make();
  } catch (const std::exception& e) {
    // One source that cannot be opened does not stop the others of the scan.
    LogLine(NameToBytes(slot.Source) + ": " + e.what());
    FErrors.push_back({slot.Source, std::string(e.what()).substr(0, 255)});
  }
  if (store) {
    store->FShowMaxModifiedDate = request.ShowMaxModifiedDate;
    store->index = static_cast<int>(m.size());
    store->Fgmttimeoffset = StartupLocalOffset();
    if (request.ShiftHeld) store->ForceFindFirstScan = true;
    if (store->Volume()) slot.VolumeNotMounted = store->Volume()->MountPoint().empty();
  }
  std::lock_guard<std::mutex> g(FStoresLock);
  m.push_back(std::move(store));
  FSlots.push_back(std::move(slot));
}

void TScanOrchestrator::AddNtfsDrive(const TSourceItem& drive, const TScanRequest& request,
                                     const TScanEnvironment& env, bool helper, const std::u16string& source) {
  TSlot slot;
  slot.Source = source;
  slot.Kind = DT_NTFSDRIVE;
  const std::u16string root = drive.Path;
  if (helper) {
    slot.HelperCommand = env.HelperCommand(NameToBytes(root));
    slot.HelperRoot = root;
    AddStore(std::move(slot), [&] { return std::make_unique<TNTFS_FILES>(root, false); }, request);
  } else {
    // The device itself when the mount table names one: the volume layer finds where it
    // is mounted (and roots the tree there) on its own.
    const std::u16string volume = !drive.Device.empty() && drive.Device[0] == '/' ? NameFromBytes(drive.Device) : root;
    AddStore(std::move(slot), [&] { return std::make_unique<TNTFS_FILES>(VolumeSource, volume, request.ShiftHeld); },
             request);
  }
}

void TScanOrchestrator::CreateStores(const TScanRequest& request, const TScanEnvironment& env) {
  if (FRunning) throw std::logic_error("a scan is running; it must finish before another starts");
  if (request.Multiple) {
    // Every entry is checked before any store is made: an entry of the wrong kind means
    // no scan at all.
    for (const TScanSource& e : request.Sources) {
      const bool known = IsDriveKind(e.Kind) || e.Kind == DT_USERFOLDER || e.Kind == DT_MTPDEVICE;
      if (!known || e.Path.empty()) throw std::runtime_error(NameToBytes(Translate(u"未知的选择类型")));
    }
  }
  Clear();
  FFilter = request.Filter;
  FShowMaxModifiedDate = request.ShowMaxModifiedDate;
  if (request.ShiftHeld) LogLine("Force use MFT Read function");
  for (const TScanSource& source : request.Sources) ChooseSource(source, request, env);
}

bool TScanOrchestrator::ChooseWholeDriveRead(const TScanSource& source, const TScanRequest& request,
                                             const TScanEnvironment& env) {
  const std::u16string P = WithoutTrailingSlash(source.Path);
  std::error_code ec;
  const std::string real = fs::canonical(NameToBytes(P), ec).string();
  const TSourceItem* d = ec ? nullptr : DriveHolding(env.Sources, real);
  if (!d || NameToBytes(d->Path) == real) return false;
  const TNtfsAccess access = AccessOf(*d, request.ReadNtfsThroughHelper, env);
  if (access == TNtfsAccess::None) return false;
  LogLine("FullNTFSScanForFolder TRUE");
  LogLine(u"文件夹/子系统/网络/MTP 扫描");
  FCurrentDrive = P;
  const std::string mount = NameToBytes(d->Path);
  const std::string below = real.substr(mount == "/" ? 1 : mount.size() + 1);
  AddNtfsDrive(*d, request, env, access == TNtfsAccess::Helper, P);
  FSlots.back().Kind = source.Kind;
  FSlots.back().ExtractFolder = P;
  FSlots.back().ExtractBelow = NameFromBytes(below);
  return true;
}

void TScanOrchestrator::ChooseSource(const TScanSource& source, const TScanRequest& request,
                                     const TScanEnvironment& env) {
  const std::u16string P = WithoutTrailingSlash(source.Path);
  // A custom folder may be a folder on a portable device, picked in the device browser
  // and kept like any other custom folder: its name says which.
  const TSourceKind kind = source.Kind == DT_USERFOLDER && NamesDeviceFolder(P) ? DT_MTPDEVICE : source.Kind;
  const bool folderKind = kind == DT_FOLDER || kind == DT_USERFOLDER;

  // A folder on an NTFS drive whose table can be read: reading the whole table and
  // keeping the folder beats walking it. Not for the entries of Select Multiple.
  if (folderKind && !request.Multiple && (request.FullScanNtfsIfPossible || request.CtrlHeld) &&
      ChooseWholeDriveRead(source, request, env))
    return;

  // The mount point of a local drive (also named as a folder): an NTFS one is read
  // through its table.
  // A device's name is never taken for a mount point either.
  if (kind != DT_MFTFILE && kind != DT_CSVFILE && kind != DT_MTPDEVICE) {
    const int i = env.Sources.IndexOfDrive(P);
    if (i >= 0 && IsLocalDrive(env.Sources.Items[static_cast<size_t>(i)])) {
      const TSourceItem& d = env.Sources.Items[static_cast<size_t>(i)];
      const TNtfsAccess access = AccessOf(d, request.ReadNtfsThroughHelper, env);
      if (access != TNtfsAccess::None) {
        LogLine(u"NTFS 全高程");
        FCurrentDrive = d.Path;
        AddNtfsDrive(d, request, env, access == TNtfsAccess::Helper, P);
        return;
      }
      LogLine(u"慢速扫描");
      FCurrentDrive = d.Path;
      AddStore({P, d.Kind}, [&] { return TNTFS_FILES::CreateSlow(P); }, request);
      return;
    }
  }

  switch (kind) {
    case DT_NTFSDRIVE: {
      // An NTFS image or block device named directly.
      LogLine(u"NTFS 全高程");
      FCurrentDrive = P;
      const std::string bytes = NameToBytes(P);
      if (FileKindOf(bytes) == TFileKind::BlockDevice && request.ReadNtfsThroughHelper && env.HelperCommand &&
          !(env.CanReadVolume && env.CanReadVolume(bytes))) {
        const TSourceItem* mounted = DriveOfDevice(env.Sources, bytes);
        TSlot slot{P, DT_NTFSDRIVE};
        slot.HelperCommand = env.HelperCommand(bytes);
        slot.HelperRoot = mounted ? mounted->Path : P;
        slot.VolumeNotMounted = !mounted;
        AddStore(std::move(slot), [&] { return std::make_unique<TNTFS_FILES>(P, false); }, request);
      } else {
        AddStore({P, DT_NTFSDRIVE},
                 [&] { return std::make_unique<TNTFS_FILES>(VolumeSource, P, request.ShiftHeld); }, request);
      }
      return;
    }
    case DT_MFTFILE:
      LogLine(u"驱动器 " + P + u"扫描");
      FCurrentDrive = P;
      AddStore({P, DT_MFTFILE}, [&] { return std::make_unique<TNTFS_FILES>(DumpSource, P); }, request);
      return;
    case DT_CSVFILE:
      LogLine(u"CSV 扫描");
      FCurrentDrive = P;
      AddStore({P, DT_CSVFILE}, [&] { return TNTFS_FILES::CreateCsv(P); }, request);
      return;
    case DT_MTPDEVICE:
      LogLine(u"文件夹/子系统/网络/MTP 扫描");
      if (!env.Devices) throw std::runtime_error(NameToBytes(Translate(u"便携式设备不可用")));
      FCurrentDrive = P;
      AddStore({P, kind}, [&] { return TNTFS_FILES::CreateDevice(P, env.Devices); }, request);
      return;
    case DT_MULTIPLE:
      break;  // not a single source
    default:
      // Folders, custom folders, bind mounts, network shares, other drives, devices.
      LogLine(u"文件夹/子系统/网络/MTP 扫描");
      FCurrentDrive = P;
      AddStore({P, kind}, [&] { return TNTFS_FILES::CreateSlow(P); }, request);
      return;
  }
  throw std::runtime_error(NameToBytes(Translate(u"未知的选择类型")));
}

void TScanOrchestrator::Cancel() {
  std::lock_guard<std::mutex> g(FStoresLock);
  FCancelled = true;
  for (const auto& store : m)
    if (store) store->CancelProcess();
}

bool TScanOrchestrator::WasCancelled() const {
  std::lock_guard<std::mutex> g(FStoresLock);
  return FCancelled;
}

void TScanOrchestrator::Start(const TScanRequest& request, const TScanEnvironment& env) {
  CreateStores(request, env);
  Start();
}

void TScanOrchestrator::Start() {
  if (FRunning) throw std::logic_error("a scan is running; it must finish before another starts");
  FStarted = std::chrono::steady_clock::now();
  FBoard = std::make_unique<TScanProgressBoard>();
  tm.clear();
  for (size_t i = 0; i < m.size(); ++i) {
    if (!m[i]) {
      tm.push_back(nullptr);
      continue;
    }
    auto t = std::make_unique<TMFTThread>(*m[i], *FBoard);
    const TSlot& slot = FSlots[i];
    t->WasCSVFile = slot.Kind == DT_CSVFILE;
    // A drive read for one of its folders is totalled unfiltered, so that every entry
    // is in the Children lists the extraction copies; the folder is filtered afterwards.
    if (slot.ExtractFolder.empty()) {
      t->FilterInclude = FFilter.FilterInclude;
      t->FilterExclude = FFilter.FilterExclude;
      t->MatchEntirePath = FFilter.MatchEntirePath;
    }
    if (!slot.HelperCommand.empty()) {
      t->PrepareSource = [command = slot.HelperCommand, root = slot.HelperRoot](TNTFS_FILES& s) {
        // The helper's stream is the first half of the progress, the read the second.
        const TNFTS_OnProgress report = s.OnProgress;
        LoadMftThroughHelper(s, command, root, [&](int p) {
          if (report) report(s.index, p / 2, 0, 0);
        });
        s.OnProgress = [report](int i, int p, int64_t files, int64_t dirs) {
          if (report) report(i, 50 + p / 2, files, dirs);
        };
      };
    }
    tm.push_back(std::move(t));
  }
  FRunning = true;
  for (auto& t : tm)
    if (t) t->Start();
}

TScanPoll TScanOrchestrator::Poll() const {
  TScanPoll poll;
  poll.Finished = true;
  std::vector<TStoreProgress> reports;
  for (const auto& t : tm) {
    if (!t) continue;
    if (!t->Finished()) poll.Finished = false;
    reports.push_back(t->Progress());
  }
  poll.Progress = AggregateScanProgress(reports);
  return poll;
}

void TScanOrchestrator::WaitForNews(int ms) {
  if (FBoard) FBoard->WaitFor(ms > 0 ? ms : 1);
}

TScanOutcome TScanOrchestrator::Run(const TScanWaitHooks& hooks) {
  if (!FRunning) Start();
  TAggregateProgress shown{-1, -1, -1};
  for (;;) {
    const TScanPoll poll = Poll();
    const TAggregateProgress& now = poll.Progress;
    if (hooks.Progress && (now.Percent != shown.Percent || now.Files != shown.Files || now.Folders != shown.Folders)) {
      shown = now;
      hooks.Progress(now);
    }
    if (poll.Finished) break;
    WaitForNews(hooks.IdleMs);
    if (hooks.Idle) hooks.Idle();
  }
  return Finish();
}

TScanOutcome TScanOrchestrator::Finish() {
  // The threads end on their own (or sooner when cancelled); joining them is what makes
  // their stores this thread's.
  for (auto& t : tm)
    if (t) t->Join();

  std::vector<int> numbered(m.size(), -1);
  for (size_t i = 0; i < m.size() && i < tm.size(); ++i)
    if (tm[i]) numbered[i] = tm[i]->NamesNumbered();
  tm.clear();
  FBoard.reset();
  FRunning = false;

  NumberNamesAcrossStores(m, numbered);

  TScanOutcome outcome;
  outcome.Errors = std::move(FErrors);
  for (size_t i = 0; i < m.size(); ++i) {
    if (!m[i] || !m[i]->WasError) continue;
    LogLine(NameToBytes(FSlots[i].Source) + ": " + m[i]->ErrorMEssage);
    outcome.Errors.push_back({FSlots[i].Source, m[i]->ErrorMEssage});
    // A device unplugged during its scan keeps what was read before it went.
    if (FSlots[i].Kind == DT_MTPDEVICE && m[i]->MFTRoot && m[i]->FFileList.size() > 1) continue;
    std::lock_guard<std::mutex> g(FStoresLock);
    m[i].reset();
  }
  ExtractFolders(outcome);
  outcome.ds = FillDiskSizeInfo();
  outcome.ScanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStarted).count();
  outcome.CurrentDrive = FCurrentDrive;
  outcome.Cancelled = WasCancelled();
  for (const TSlot& slot : FSlots) outcome.Sources.push_back({slot.Kind, slot.Source});
  {
    std::lock_guard<std::mutex> g(FStoresLock);
    outcome.m = std::move(m);
    m.clear();
  }
  FSlots.clear();
  FErrors.clear();
  return outcome;
}

void TScanOrchestrator::ExtractFolders(TScanOutcome& outcome) {
  for (size_t i = 0; i < m.size(); ++i) {
    const TSlot& slot = FSlots[i];
    if (slot.ExtractFolder.empty() || !m[i]) continue;
    const TNTFS_FILES& drive = *m[i];
    const char16_t delimiter = drive.PathDelimiter();
    PMFT_RECORD folder = FindFolderBelow(drive.MFTRoot, slot.ExtractBelow, delimiter);
    std::unique_ptr<TNTFS_FILES> store;
    std::string error;
    if (!folder) {
      error = "The folder " + NameToBytes(slot.ExtractFolder) + " was not found in the Master File Table of " +
              NameToBytes(drive.GetFullPath(drive.MFTRoot));
    } else {
      LogLine("DoLoadFromMFTSource");
      store = std::make_unique<TNTFS_FILES>(SubtreeSource, drive, folder, slot.ExtractFolder, delimiter);
      store->FShowMaxModifiedDate = FShowMaxModifiedDate;
      store->index = static_cast<int>(i);
      store->Fgmttimeoffset = drive.Fgmttimeoffset;
      store->ProcessMFTRecords(u"", u"", true, false, true);
      if (!store->WasError) FilterAndTotalAfterScan(*store, FFilter, false);
      if (store->WasError) error = store->ErrorMEssage;
    }
    if (!error.empty()) {
      LogLine(error);
      outcome.Errors.push_back({slot.ExtractFolder, error.substr(0, 255)});
      store.reset();
    }
    if (store) outcome.ExtractedRoot = store->MFTRoot;
    std::lock_guard<std::mutex> g(FStoresLock);
    m[i] = std::move(store);  // the drive's store goes
  }
}

std::vector<TDiskSizeInfo> TScanOrchestrator::FillDiskSizeInfo() const {
  std::vector<TDiskSizeInfo> ds(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    if (!m[i]) continue;
    const TNTFS_FILES& s = *m[i];
    const TSlot& slot = FSlots[i];
    TDiskSizeInfo& d = ds[i];
    const std::u16string root = s.MFTRoot ? s.GetFullPath(s.MFTRoot) : slot.Source;
    if (slot.Kind == DT_CSVFILE) {
      if (s.CSVDinfo.hastotalandfreespace) d = s.CSVDinfo;
      d.itempath = slot.Source;
    } else if (slot.Kind == DT_MFTFILE || slot.Kind == DT_MTPDEVICE) {
      // A device's name is no path of this machine: asking the file system about it
      // would report whatever folder happens to carry that name.
      d.itempath = slot.Source;
    } else if (slot.VolumeNotMounted) {
      // The file system around an image file says nothing about the volume inside it.
      const uint64_t cluster = s.FVolData.BytesPerCluster;
      d.itempath = slot.Source;
      d.totalspace = static_cast<uint64_t>(s.FVolData.TotalClusters) * cluster;
      d.freespace = static_cast<uint64_t>(s.FVolData.FreeClusters) * cluster;
      d.hastotalandfreespace = d.totalspace > 0;
    } else {
      GetDiskSizeInfo(root, d);
    }
    d.usedspace = s.MFTRoot ? s.MFTRoot->SubFoldersTotSizeAlloc() : 0;
  }
  return ds;
}

void NumberNamesAcrossStores(const TNTFS_FILES_ARRAY& m, const std::vector<int>& numbered) {
  // One counter, so that records of different sources never share a number. A store its
  // scan thread already numbered from 1 only moves past the stores before it.
  int counter = 1;
  for (size_t i = 0; i < m.size(); ++i) {
    TNTFS_FILES* store = m[i].get();
    if (!store) continue;
    const int count = i < numbered.size() ? numbered[i] : -1;
    try {
      if (count < 0) {
        TNTFS_FILES::SetNameSortIndex(store->MFTRoot, counter, store->FoldTable());
      } else {
        if (counter > 1) TNTFS_FILES::ShiftNameSortIndex(store->MFTRoot, counter - 1);
        counter += count;
      }
    } catch (const std::exception& e) {
      store->SetError(e.what());
    }
  }
}
