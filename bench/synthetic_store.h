// Synthetic stores for the benchmarks: realistic names of about 20 code units and
// records linked the way a scan links them, so every benchmark measures the same shape.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/store/ntfs_files.h"

inline std::u16string SyntheticName(uint64_t i, bool folder, std::span<const char16_t* const> exts) {
  static const char16_t* const kStems[] = {u"report", u"IMG_",   u"invoice", u"notes",  u"backup",
                                           u"Setup",  u"readme", u"photo",   u"kernel", u"résumé"};
  std::u16string n = kStems[i % 10];
  n += u"_";
  std::string digits = std::to_string(i * 2654435761u % 100000000u);
  n.append(digits.begin(), digits.end());
  n += folder ? std::u16string(u"_folder") : std::u16string(u"_v2") + exts[i % exts.size()];
  return n;
}

// Adds a record under `parent` (nil: the root, record 5), numbered from `nextRecNo`.
inline PMFT_RECORD AddSyntheticRecord(TNTFS_FILES& store, PMFT_RECORD parent, bool folder,
                                      uint64_t& nextRecNo, const std::u16string& name,
                                      uint64_t fileSize) {
  PMFT_RECORD r = store.NewRecord();
  r->RecNo = parent ? nextRecNo++ : ROOT_RECNO;
  r->ParentMFTRec = parent;
  r->FileRecFlags = static_cast<uint16_t>(folder ? FRF_IN_USE | FRF_FOLDER : FRF_IN_USE);
  r->FileSize = folder ? 0 : fileSize;
  r->AllocSize = (r->FileSize + 4095) / 4096 * 4096;
  store.SetRecordName(r, name);
  store.AddToFileList(r);
  if (folder) store.AddToDirList(r);
  return r;
}

// The treemap benchmarks' tree: n records, folders with a fan-out of 4 down to depth 9
// (a tenth of the records at most), the files spread over them, sizes from a few hundred
// bytes to a hundred megabytes; totalled.
inline void BuildFolderTreeStore(TNTFS_FILES& store, uint64_t n, std::span<const char16_t* const> exts) {
  store.FFileList.reserve(n);
  uint64_t recno = FIRST_FREE_RECNO;
  auto add = [&](PMFT_RECORD parent, bool folder, uint64_t i) {
    return AddSyntheticRecord(store, parent, folder, recno, SyntheticName(i, folder, exts),
                              ((i * 7919) % 1000) * ((i * 104729) % 3 == 0 ? 100000 : 100));
  };
  std::vector<PMFT_RECORD> folders{add(nullptr, true, 0)};
  store.MFTRoot = folders[0];
  for (size_t level = 0, begin = 0; level < 9; ++level) {
    const size_t end = folders.size();
    for (size_t f = begin; f < end && folders.size() < n / 10; ++f)
      for (int k = 0; k < 4; ++k) folders.push_back(add(folders[f], true, folders.size()));
    begin = end;
  }
  for (uint64_t i = folders.size(); i < n; ++i) add(folders[(i * 40503) % folders.size()], false, i);
  store.CalculateDirSizes(true, false, true, false, false);
}
