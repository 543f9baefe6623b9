// Synthetic stores for the benchmarks: realistic names of about 20 code units and
// records linked the way a scan links them, so every benchmark measures the same shape.
#pragma once

#include <cstdint>
#include <span>
#include <string>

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
  r->ParentRec = parent ? parent->RecNo : 0;
  r->FileRecFlags = static_cast<uint16_t>(folder ? FRF_IN_USE | FRF_FOLDER : FRF_IN_USE);
  r->FileSize = folder ? 0 : fileSize;
  r->AllocSize = (r->FileSize + 4095) / 4096 * 4096;
  store.SetRecordName(r, name);
  store.AddToFileList(r);
  if (folder) store.AddToDirList(r);
  return r;
}
