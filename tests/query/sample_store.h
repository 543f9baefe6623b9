// The small store the filter tests match against: a root with videos, documents, a
// temp folder, a Windows-like folder, an empty folder, a duplicate group, names with
// accents, dots and bars, and modification dates relative to now.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/name_codec.h"
#include "platform/local_time.h"
#include "support/store_builder.h"

// The date's day count plus the fraction of a day, so the default 10:00 adds 600/1440 ≈ 0.417, and
// 15:45 adds 945/1440 ≈ 0.656.
inline TDateTime UtcAt(int y, int mo, int d, int h = 10, int mi = 0) {
  int32_t day = 0;
  TryEncodeDate(y, mo, d, day);
  return day + (h * 60 + mi) / 1440.0;
}

struct TSampleStore {
  static constexpr uint64_t GiB = 1ull << 30, MiB = 1ull << 20;

  explicit TSampleStore(std::u16string rootName = u"/data", char16_t delimiter = u'/')
      : b(rootName, delimiter) {
    PMFT_RECORD videos = b.Folder(b.root, u"Videos");
    b.File(videos, u"movie.mp4", 2 * GiB, 2 * GiB);
    b.File(videos, u"clip.MKV", 500 * MiB, 500 * MiB);
    b.File(videos, u"small.mp4", 10 * MiB, 10 * MiB);
    PMFT_RECORD temp = b.Folder(b.root, u"Temp");
    b.File(temp, u"x.tmp", 100);
    b.File(temp, u"notes.txt", 0);
    b.File(temp, u"tempfile", 5);
    b.File(temp, u"pic.png", 7);
    b.File(temp, u"a|b.txt", 1);
    PMFT_RECORD docs = b.Folder(b.root, u"Docs");
    b.File(docs, u"Résumé.docx", 20000, 20480);
    b.File(docs, u"README", 1000);
    b.File(docs, u"archive.tar.gz", 3000);
    b.File(docs, u".gitignore", 10);
    b.File(docs, u"name.", 1);
    b.File(docs, u"photo.JPG", 30);
    PMFT_RECORD windows = b.Folder(b.root, u"Windows");
    PMFT_RECORD system32 = b.Folder(windows, u"System32");
    b.File(system32, u"kernel.dll", 4096, 4096);
    b.Folder(b.root, u"Empty");
    PMFT_RECORD program = b.Folder(b.root, u"Program Files");
    b.File(program, u"app.exe", 50);
    // A 124-character name: 120 'n's plus ".txt".
    b.File(b.root, std::u16string(120, u'n') + u".txt", 2);

    // Every entry first gets the same date, so only the four set next stand out; they must come
    // after this loop or it would overwrite them.
    for (PMFT_RECORD r : b.store->FFileList) r->ModifiedDate = UtcAt(2021, 3, 1);
    const TDateTime now = NowUtc();
    Find(u"movie.mp4")->ModifiedDate = UtcAt(2019, 6, 1, 15, 45);
    // These are offsets from the current time in days (1/24 is one hour), so tests on recent
    // modification hold whenever they run.
    Find(u"kernel.dll")->ModifiedDate = now - 1.0 / 24;
    Find(u"x.tmp")->ModifiedDate = now - 3.0 / 24;
    Find(u"tempfile")->ModifiedDate = now - 3;

    // One duplicate group of three members (dupcount counts the others).
    auto* group = new TDUPFILES;
    group->dupcount = 2;
    for (const char16_t* n : {u"README", u"notes.txt", u".gitignore"}) {
      // Each member points at the one shared group, and the group lists each member.
      Find(n)->SetDupFiles(group);
      group->dupfiles.push_back(Find(n));
    }
    // Called last, once every entry, date and group is in place.
    b.Totals();
  }

  // A linear scan comparing exact code units, so it is case-sensitive. Null slots are skipped, the
  // first match wins, and it returns null when no name matches.
  PMFT_RECORD Find(std::u16string_view name) const {
    for (PMFT_RECORD r : b.store->FFileList)
      if (r && std::u16string_view(r->Filename, NameLength(*r)) == name) return r;
    return nullptr;
  }

  static std::string Name(const TMFT_RECORD* r) {
    return NameToBytes(std::u16string_view(r->Filename, NameLength(*r)));
  }

  // Names of the entries for which `pred` holds, sorted.
  template <typename Pred>
  std::vector<std::string> Names(Pred pred) const {
    std::vector<std::string> out;
    for (PMFT_RECORD r : b.store->FFileList)
      if (r && pred(r)) out.push_back(Name(r));
    std::sort(out.begin(), out.end());
    return out;
  }

  // The names of entries whose Filtered flag is clear, i.e. what a filter left showing.
  std::vector<std::string> Visible() const {
    return Names([](const TMFT_RECORD* r) { return !r->Filtered; });
  }

  TStoreBuilder b;
};

// Takes the list by value and returns it sorted, so an expected list can be written in any order
// and compared with Names().
inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}
