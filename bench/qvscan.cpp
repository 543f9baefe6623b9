// qvscan: loads a source into a store, runs the folder totals and prints the figures
// (and, with --list, every entry). The quickest way to see what a reader builds.
//
// SOURCE is an NTFS image file, a block device, the mount point of a mounted NTFS file
// system, a .MFT dump (also a bare copy of a table), or any other folder, which is
// walked (--exclude=EXPR drops what the expression matches while walking). With
// --dump OUT it writes a dump of the volume SOURCE to OUT instead of scanning it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_measure.h"
#include "engine/mft/mft_dump_command.h"
#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "query/walk_exclusion_filter.h"
#include "platform/mount_table.h"
#include "platform/ntfs_volume.h"

namespace {

void PrintList(const TNTFS_FILES& store) {
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r) continue;
    std::string path = NameToBytes(store.GetFullPath(r));
    std::printf("%s\t%c\t%llu\t%llu\t%llu\n", path.c_str(), r->IsFolder() ? 'd' : 'f',
                static_cast<unsigned long long>(r->SubFoldersTotSize()),
                static_cast<unsigned long long>(r->SubFoldersTotSizeAlloc()),
                static_cast<unsigned long long>(r->RecNo));
  }
}

// A folder is walked unless an NTFS file system is mounted right there (its MFT is read).
bool IsNtfsMountPoint(const std::string& folder) {
  std::error_code ec;
  const std::string real = std::filesystem::canonical(folder, ec).string();
  for (const TMountEntry& m : ReadMountTable())
    if (m.MountPoint == real && IsNtfsMountType(m.FsType)) return true;
  return false;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qvscan [--list] [--single-record] [--offset=BYTES] [--dump OUT] SOURCE\n"
               "  SOURCE: an NTFS image, block device or mount point, or a .MFT dump\n"
               "  --single-record  read every MFT record on its own\n"
               "  --offset=BYTES   where the NTFS file system starts inside the image\n"
               "  --dump OUT       write a .MFT dump of SOURCE to OUT (%%d, %%t: date, time)\n"
               "  Folders: [--exclude=EXPR] [--find-first] [--processors=N] [--reads-in-flight=N]\n"
               "  --exclude=EXPR   leave out what the filter expression matches, and below it\n"
               "  --find-first     list with the plain method on one thread\n"
               "  --processors=N   walk as if N processors were there (N-1 workers)\n"
               "  --reads-in-flight=N  walking threads at most while listings wait on the device\n"
               "                   (1: one per processor, whatever happens)\n");
  return 2;
}

int Dump(const std::string& source, const std::string& pattern) {
  const auto start = std::chrono::steady_clock::now();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string file = ExpandDumpFileName(pattern, local);
  const uint64_t bytes = DumpMFTToFile(NameFromBytes(source), file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("dumped=%llu file=%s seconds=%.3f\n", static_cast<unsigned long long>(bytes), file.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false, singleRecord = false, findFirst = false;
  uint64_t offset = 0;
  int processors = 0, readsInFlight = 0;
  std::string source, dumpTo, exclude;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") list = true;
    else if (arg == "--single-record") singleRecord = true;
    else if (arg.rfind("--offset=", 0) == 0) offset = std::strtoull(arg.c_str() + 9, nullptr, 0);
    else if (arg == "--dump" && i + 1 < argc) dumpTo = argv[++i];
    else if (arg.rfind("--dump=", 0) == 0) dumpTo = arg.substr(7);
    else if (arg.rfind("--exclude=", 0) == 0) exclude = arg.substr(10);
    else if (arg == "--find-first") findFirst = true;
    else if (arg.rfind("--processors=", 0) == 0) processors = std::atoi(arg.c_str() + 13);
    else if (arg.rfind("--reads-in-flight=", 0) == 0) readsInFlight = std::atoi(arg.c_str() + 18);
    else if (arg.size() > 1 && arg[0] == '-') return Usage();
    else if (source.empty()) source = arg;
    else return Usage();
  }
  if (source.empty()) return Usage();

  try {
    if (!dumpTo.empty()) return Dump(source, dumpTo);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TNTFS_FILES> store;
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec) && !IsNtfsMountPoint(source)) {
      store = TNTFS_FILES::CreateSlow(NameFromBytes(source));
      store->ForceFindFirstScan = findFirst;
      store->SlowScanProcessors = processors;
      store->SlowScanReadsInFlight = readsInFlight;
      store->ExclusionParser = &ParseWalkExclusion;
    } else if (LooksLikeNtfsVolume(source, offset)) {
      store = std::make_unique<TNTFS_FILES>(VolumeSource, NameFromBytes(source), singleRecord, offset);
    } else {
      store = std::make_unique<TNTFS_FILES>(DumpSource, NameFromBytes(source));
    }
    store->ProcessMFTRecords(u"", NameFromBytes(exclude), false);
    // The scan alone, before the totals and the name order every source gets.
    const double scanSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    store->CalculateDirSizes(true, false, false, false, false);
    const double totalsSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - scanSeconds;
    int sortIndex = 1;
    TNTFS_FILES::SetNameSortIndex(store->MFTRoot, sortIndex, store->FoldTable());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (store->WasError) std::fprintf(stderr, "qvscan: %s\n", store->ErrorMEssage.c_str());
    if (list) PrintList(*store);
    size_t entries = 0;
    for (const TMFT_RECORD* r : store->FFileList) entries += r != nullptr;
    const TMFT_RECORD* root = store->MFTRoot;
    std::printf(
        "entries=%zu folders=%d files=%d size=%llu alloc=%llu seconds=%.3f scan_seconds=%.3f "
        "totals_seconds=%.3f peak_rss_kb=%ld\n",
        entries, root ? root->SubFoldersNumDirs() : 0, root ? root->SubFoldersNumFiles() : 0,
        static_cast<unsigned long long>(root ? root->SubFoldersTotSize() : 0),
        static_cast<unsigned long long>(root ? root->SubFoldersTotSizeAlloc() : 0), seconds,
        scanSeconds, totalsSeconds, PeakRssKb());
    const int status = store->WasError ? 1 : 0;
    // Ends as the program does after a headless run: the store is left to the system.
    static_cast<void>(store.release());
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvscan: %s\n", e.what());
    return 1;
  }
}
