// qvscan: loads a source into a store, runs the folder totals and prints the figures
// (and, with --list, every entry). The quickest way to see what a reader builds.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "engine/name_codec.h"
#include "engine/ntfs_files.h"
#include "engine/raw_mft_reader.h"

namespace {

long PeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

void PrintList(const TNTFS_FILES& store) {
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r) continue;
    std::string path = NameToBytes(store.GetFullPath(r));
    std::printf("%s\t%c\t%llu\t%llu\t%llu\n", path.c_str(), r->IsFolder() ? 'd' : 'f',
                static_cast<unsigned long long>(r->SubFoldersTotSize),
                static_cast<unsigned long long>(r->SubFoldersTotSizeAlloc),
                static_cast<unsigned long long>(r->RecNo));
  }
}

int Usage() {
  std::fprintf(stderr, "usage: qvscan [--list] SOURCE\n  SOURCE: a raw $MFT file\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  std::string source;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) list = true;
    else if (argv[i][0] == '-' && argv[i][1] == '-') return Usage();
    else if (source.empty()) source = argv[i];
    else return Usage();
  }
  if (source.empty()) return Usage();

  try {
    const auto start = std::chrono::steady_clock::now();
    TNTFS_FILES store(NameFromBytes(source), false);
    LoadRawMFTFile(store, source);
    store.CalculateDirSizes(true, false, false, false, false);
    int sortIndex = 1;
    TNTFS_FILES::SetNameSortIndex(store.MFTRoot, sortIndex);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (store.WasError) std::fprintf(stderr, "qvscan: %s\n", store.ErrorMEssage.c_str());
    if (list) PrintList(store);
    size_t entries = 0;
    for (const TMFT_RECORD* r : store.FFileList) entries += r != nullptr;
    const TMFT_RECORD* root = store.MFTRoot;
    std::printf("entries=%zu folders=%d files=%d size=%llu alloc=%llu seconds=%.3f peak_rss_kb=%ld\n",
                entries, root ? root->SubFoldersNumDirs : 0, root ? root->SubFoldersNumFiles : 0,
                static_cast<unsigned long long>(root ? root->SubFoldersTotSize : 0),
                static_cast<unsigned long long>(root ? root->SubFoldersTotSizeAlloc : 0), seconds,
                PeakRssKb());
    return store.WasError ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvscan: %s\n", e.what());
    return 1;
  }
}
