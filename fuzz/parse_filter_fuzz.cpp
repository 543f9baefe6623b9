// libFuzzer target for the filter language: any text must parse without raising or
// hanging, and the parsed expression must match records of a small store safely.
// Input: one flag byte (bit 0 whole path, bit 1 test sizes), then UTF-16LE text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/store/ntfs_files.h"
#include "query/filter_highlight.h"
#include "query/filter_match.h"
#include "query/filter_parse.h"
#include "query/filter_results.h"

namespace {

// A root, a folder chain with a name that is not valid UTF-16, files with and without
// extensions, sizes, dates and a duplicate group.
struct TFuzzStore {
  TNTFS_FILES store{u"/fuzz", true};
  uint64_t next = FIRST_FREE_RECNO;
  PMFT_RECORD Add(PMFT_RECORD parent, std::u16string name, bool folder, uint64_t size, double date) {
    PMFT_RECORD r = store.NewRecord();
    r->RecNo = parent ? next++ : ROOT_RECNO;
    r->ParentMFTRec = parent;
    r->FileRecFlags = static_cast<uint16_t>(folder ? FRF_IN_USE | FRF_FOLDER : FRF_IN_USE);
    r->FileSize = r->AllocSize = size;
    r->ModifiedDate = date;
    store.SetRecordName(r, name);
    store.AddToFileList(r);
    if (folder) store.AddToDirList(r);
    return r;
  }
  TFuzzStore() {
    PMFT_RECORD root = Add(nullptr, u"/fuzz", true, 0, 45000);
    store.MFTRoot = root;
    PMFT_RECORD win = Add(root, u"Windows", true, 0, 45000.5);
    PMFT_RECORD odd = Add(win, std::u16string(u"raw\xDC80\xD800x"), true, 0, -1e300);
    Add(odd, u"Résumé.docx", false, 12345, 44000.25);
    Add(win, u"kernel.dll", false, UINT64_MAX, 1e300);
    Add(root, u"name.", false, 0, 0);
    Add(root, u".gitignore", false, 1, 45123.999999);
    PMFT_RECORD a = Add(root, u"a.mp4", false, 1ull << 31, 45000.1);
    PMFT_RECORD b = Add(root, u"b.mp4", false, 1ull << 31, 45000.1);
    auto* group = new TDUPFILES;
    group->dupcount = 1;
    group->dupfiles = {a, b};
    a->SetDupFiles(group);
    b->SetDupFiles(group);
    store.CalculateDirSizes(true, false, true, false, false);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzStore* s = new TFuzzStore;
  if (size == 0) return 0;
  const bool wholePathIn = data[0] & 1, testSizes = data[0] & 2;
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

  bool wholePath = wholePathIn;
  TFilters_AND filters;
  ParseFilter(text, filters, wholePath);
  for (const TFilters_OR& group : filters)
    for (const TFilterItem& item : group)
      if (item.filtertextlength != static_cast<int32_t>(item.filtertext.size())) __builtin_trap();
  for (PMFT_RECORD r : s->store.FFileList) MatchFilters(r, filters, wholePath, testSizes, u'/');
  FreeFilters(filters);

  for (const TFilterToken& t : FilterHighlightTokens(text))
    if (t.Start + t.Length > text.size() || t.Length == 0) __builtin_trap();
  FilterResults(s->store, text, text, true, wholePathIn, false);
  return 0;
}
