// Delivering a folder monitor's changes on a test's own thread, as the window's event
// loop does, and waiting for conditions with generous time limits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/name_codec.h"
#include "monitor/folder_mon.h"

namespace monitor_fixture {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline std::string Bytes(const std::u16string& s) { return NameToBytes(s); }

// Delivers the monitor's changes on the test's thread, as the window's event loop does.
class TDelivery {
 public:
  explicit TDelivery(TFolderMon& mon) : FMon(mon) {
    mon.OnPending = [this] {
      std::lock_guard<std::mutex> l(FLock);
      FPending = true;
      FWake.notify_all();
    };
    mon.OnFolderChange = [this](TFolderMon&, const TFolderItemInfo& item) {
      Got.push_back(item);
    };
    mon.OnTrouble = [this](TFolderMon&, const TMonitorNotice& n) { Notices.push_back(n); };
  }

  // Delivers until `done` holds or the (generous) time is up.
  template <class F>
  bool Until(F done, std::chrono::seconds limit = 20s) {
    auto end = Clock::now() + limit;
    while (!done()) {
      {
        std::unique_lock<std::mutex> l(FLock);
        if (!FWake.wait_until(l, end, [&] { return FPending; })) return done();
        FPending = false;
      }
      FMon.DeliverPending();
    }
    return true;
  }
  bool Has(TFolderAction a, const std::string& name) const {
    for (const auto& g : Got)
      if (g.Action == a && Bytes(g.Name) == name) return true;
    return false;
  }
  std::string Text() const {
    std::string s;
    for (const auto& g : Got) s += std::to_string(int(g.Action)) + ":" + Bytes(g.Name) + " ";
    return s;
  }

  std::vector<TFolderItemInfo> Got;
  std::vector<TMonitorNotice> Notices;

 private:
  TFolderMon& FMon;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FPending = false;
};

inline bool WaitFor(const std::function<bool()>& f, std::chrono::seconds limit = 30s) {
  auto end = Clock::now() + limit;
  while (!f()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

inline void Touch(const std::string& path, const char* text = "x") {
  std::ofstream(path) << text;
}

}  // namespace monitor_fixture
