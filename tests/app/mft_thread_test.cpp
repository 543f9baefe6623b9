// A source's scan thread takes over the store's progress reports while it runs. The
// store outlives it (the window keeps it), so once the thread object is gone a report
// must reach whoever the store reported to before, never the freed thread.
#include "app/mft_thread.h"

#include <gtest/gtest.h>

#include "base/name_codec.h"
#include "support/temp_folder.h"

TEST(MftThread, TheStoreReportsToItsOwnerAgainOnceTheThreadIsGone) {
  TTempFolder folder;
  folder.File("a.bin", 100);
  auto store = TNTFS_FILES::CreateSlow(NameFromBytes(folder.Path()));
  int ownerReports = 0;
  store->OnProgress = [&](int, int, int64_t, int64_t) { ++ownerReports; };
  {
    TScanProgressBoard board;
    TMFTThread thread(*store, board);
    // What the orchestration does for a volume read through the helper: the reports
    // are wrapped once more for the thread's time.
    thread.PrepareSource = [](TNTFS_FILES& s) {
      TNFTS_OnProgress report = s.OnProgress;
      s.OnProgress = [report](int i, int p, int64_t files, int64_t dirs) { report(i, p, files, dirs); };
    };
    thread.Start();
    thread.Join();
    ASSERT_FALSE(store->WasError) << store->ErrorMEssage;
    EXPECT_EQ(thread.Progress().Percent, 100);
    EXPECT_EQ(ownerReports, 0);  // taken over while the thread lived
  }
  ASSERT_TRUE(store->OnProgress);
  store->OnProgress(0, 50, 1, 0);
  EXPECT_EQ(ownerReports, 1);
}
