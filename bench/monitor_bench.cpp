// monitor_bench: live changes on a large folder tree.
//
//   monitor_bench TREE [REMOVALS]
//
// Scans TREE (the walk benchmark's generated tree of about 1,000,000 files), then
// watches every folder of it: how soon Activate returns, how long until every folder is
// watched, the process's memory per watch (the kernel's own share is not in it). Then a
// burst of changes made in a scratch folder inside TREE (created and removed again):
// how fast they are delivered. Then REMOVALS (default 10,000) of the scanned files are
// applied to the results as the window applies removals (the files themselves stay),
// and the results re-totalled: the refresh the window runs after them. Last, how long
// deactivation takes.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "base/name_codec.h"
#include "bench_measure.h"
#include "monitor/folder_mon.h"
#include "monitor/live_changes.h"

namespace {

using Clock = std::chrono::steady_clock;

long RssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: monitor_bench TREE [REMOVALS]\n");
    return 2;
  }
  const std::string tree = argv[1];
  const uint64_t removals = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;

  // The results, as a window holds them after a scan.
  auto t0 = Clock::now();
  TScanEnvironment env;
  env.CanReadVolume = [](const std::string&) { return true; };
  TScanOrchestrator scan;
  scan.Start(TScanRequest::Of(DT_FOLDER, NameFromBytes(tree)), env);
  while (!scan.Poll().Finished) scan.WaitForNews(50);
  TScanResults results;
  if (!results.Load(scan.Finish(), {})) return 1;
  std::printf("scan and load: %.2f s, %llu files\n", Seconds(t0),
              static_cast<unsigned long long>(results.m[0]->MFTRoot->SubFoldersNumFiles()));

  // Watching every folder.
  TFolderMon mon;
  std::mutex lock;
  std::condition_variable wake;
  bool pending = false;
  uint64_t delivered = 0;
  mon.OnPending = [&] {
    std::lock_guard<std::mutex> l(lock);
    pending = true;
    wake.notify_all();
  };
  mon.OnFolderChange = [&](TFolderMon&, const TFolderItemInfo&) { ++delivered; };
  mon.OnTrouble = [&](TFolderMon&, const TMonitorNotice& n) {
    std::printf("trouble %d: %llu watched, %llu not\n", static_cast<int>(n.Trouble),
                static_cast<unsigned long long>(n.Watched), static_cast<unsigned long long>(n.NotWatched));
  };
  mon.SetFolder(WatchedFolderOf(results, 0));
  mon.SetMonitoredChanges(kResultChangeTypes);
  const long rssBefore = RssKb();
  t0 = Clock::now();
  double cpu0 = CpuSeconds();
  mon.Activate();
  std::printf("Activate returned after %.2f ms\n", Seconds(t0) * 1000);
  while (!mon.AllFoldersTried()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double watchSeconds = Seconds(t0);
  const double watchCpu = CpuSeconds() - cpu0;
  const uint64_t watched = mon.WatchedFolders();
  const long rssAfter = RssKb();
  std::printf("all folders watched after %.2f s (%.2f s processor time): %llu watched, %llu not; %.0f bytes per "
              "watch in the process\n",
              watchSeconds, watchCpu, static_cast<unsigned long long>(watched),
              static_cast<unsigned long long>(mon.UnwatchedFolders()),
              watched ? static_cast<double>(rssAfter - rssBefore) * 1024.0 / static_cast<double>(watched) : 0.0);

  // A burst of changes: files made and removed in a scratch folder inside the tree.
  auto deliverUntil = [&](uint64_t count, double limitSeconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(limitSeconds);
    while (delivered < count && Clock::now() < end) {
      {
        std::unique_lock<std::mutex> l(lock);
        wake.wait_until(l, end, [&] { return pending; });
        pending = false;
      }
      mon.DeliverPending();
    }
  };
  const std::string scratch = tree + "/.monitor-bench-scratch";
  ::mkdir(scratch.c_str(), 0755);
  deliverUntil(1, 10);
  delivered = 0;
  const int burst = 10000;
  t0 = Clock::now();
  std::thread maker([&] {
    for (int i = 0; i < burst; ++i) std::ofstream(scratch + "/f" + std::to_string(i));
    for (int i = 0; i < burst; ++i) ::unlink((scratch + "/f" + std::to_string(i)).c_str());
  });
  // Each new file is created, written (closed) and removed: at least three deliveries.
  deliverUntil(3ull * burst, 60);
  maker.join();
  const double burstSeconds = Seconds(t0);
  std::printf("%llu changes delivered in %.2f s: %.0f per second\n", static_cast<unsigned long long>(delivered),
              burstSeconds, static_cast<double>(delivered) / burstSeconds);
  ::rmdir(scratch.c_str());

  // Removals applied to the results, then the refresh.
  results.Tree.MakeAllChildren();
  const std::u16string root = results.m[0]->GetFullPath(results.m[0]->MFTRoot) + u"/";
  std::vector<std::u16string> names;
  uint64_t files = 0;
  for (TNodeId n = 1; n < results.Tree.NodeCount(); ++n) {
    const TreeNodeData& d = results.Tree.Data(n);
    if (d.IsFileNode || !d.Record || d.Record->IsFolder()) continue;
    if (files++ % 37 == 0 && names.size() < removals) names.push_back(results.Tree.FullPath(n).substr(root.size()));
  }
  std::vector<TNodeId> deleted;
  t0 = Clock::now();
  cpu0 = ThreadCpuSeconds();
  for (const auto& name : names) ApplyFolderChange(results, 0, {name, faRemoved}, deleted);
  std::printf("%zu removals marked in %.1f ms (%.1f ms processor time; %zu entries)\n", names.size(),
              Seconds(t0) * 1000, (ThreadCpuSeconds() - cpu0) * 1000, deleted.size());
  t0 = Clock::now();
  cpu0 = ThreadCpuSeconds();
  RefreshTotals(results, {});
  std::printf("refresh: %.1f ms (%.1f ms processor time)\n", Seconds(t0) * 1000, (ThreadCpuSeconds() - cpu0) * 1000);

  t0 = Clock::now();
  cpu0 = ThreadCpuSeconds();
  mon.Deactivate();
  std::printf("deactivation: %.1f ms (%.1f ms processor time)\n", Seconds(t0) * 1000,
              (ThreadCpuSeconds() - cpu0) * 1000);
  std::printf("peak memory: %ld MiB\n", PeakRssKb() / 1024);
  return 0;
}
