/*
 * Finds duplicates in one pass over all stores merged in CompareForDuplicates order, comparing
 * each record with the copied figures of the record that opened the current run. Matching records
 * share one TDUPFILES; a mismatch opens a new run.
 */
#include "query/duplicates.h"

#include <cmath>

#include "base/fold_table.h"

namespace {
constexpr std::u16string_view kCopySuffix = u" - copy";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether [from, to) is a whole number above 0.
bool PositiveNumber(std::u16string_view s) {
  // Empty or all-zero text is no copy number: "007" passes, "00" fails.
  if (s.empty()) return false;
  bool nonZero = false;
  for (char16_t c : s) {
    if (!IsDigit(c)) return false;
    nonZero = nonZero || c != u'0';
  }
  return nonZero;
}
}  // namespace

void NormalizeDupNameInto(std::u16string_view name, std::u16string& out) {
  out.assign(name);
  FoldString(out);
  const size_t dot = out.rfind(u'.');
  size_t stem = dot == std::u16string::npos ? out.size() : dot;
  // A copy number " (n)" at the end of the stem: the rightmost one that is a number.
  if (stem > 3 && out[stem - 1] == u')') {
    for (size_t p = stem - 2; p >= 2; --p) {
      if (out[p] == u'(' && out[p - 1] == u' ' &&
          PositiveNumber(std::u16string_view(out).substr(p + 1, stem - 1 - (p + 1)))) {
        out.erase(p - 1, stem - (p - 1));
        stem = p - 1;
        break;
      }
    }
  }
  // Runs after the number, so "a (2) - copy" keeps its " (2)".
  if (stem >= kCopySuffix.size() &&
      std::u16string_view(out).substr(stem - kCopySuffix.size(), kCopySuffix.size()) == kCopySuffix) {
    out.erase(stem - kCopySuffix.size(), kCopySuffix.size());
  }
}

std::u16string NormalizeDupName(std::u16string_view name) {
  std::u16string out;
  NormalizeDupNameInto(name, out);
  return out;
}

TNTFS_FILES* FirstStore(const TNTFS_FILES_ARRAY& m) {
  for (const auto& store : m)
    if (store) return store.get();
  return nullptr;
}

bool DuplicatesNeedLocating(const TNTFS_FILES_ARRAY& m, TDupMode mode) {
  const TNTFS_FILES* first = FirstStore(m);
  // False without any store; a search is needed only when the first store records another mode.
  return first && mode != DUP_NONE && first->DuplicatesLocatedMethod != mode;
}

TDuplicateSearch::TDuplicateSearch(TNTFS_FILES_ARRAY& m, TStoreListOrder& order, TDupMode mode)
    : FMode(mode) {
  if (TNTFS_FILES* first = FirstStore(m)) first->DuplicatesLocatedMethod = mode;
  // The lists are sorted before the merge is built over them, so that candidates arrive next to
  // each other.
  order.SortStoreLists(m, CompareForDuplicates);
  for (const auto& store : m)
    if (store) FTotal += static_cast<int64_t>(store->FFileList.size());
  FMerge = std::make_unique<TSortedMulti>(m, CompareForDuplicates, false);
  FName.reserve(1024);
  FRefName.reserve(1024);
}

TDuplicateSearch::~TDuplicateSearch() = default;

bool TDuplicateSearch::Matches(const TMFT_RECORD& r) {
  if (!FHaveRef) return false;
  if (r.SubFoldersTotSize() != FRefSize || r.SubFoldersNumFiles() != FRefFiles || r.SubFoldersNumDirs() != FRefDirs)
    return false;
  // Records of zero size and zero allocated size never match, so empty records never form a group.
  if (r.SubFoldersTotSize() == 0 && r.SubFoldersTotSizeAlloc() == 0) return false;
  if (FMode == DUP_NAME_SIZE_DATE && !(std::fabs(r.ModifiedDate - FRefDate) < kDupDateTolerance)) return false;
  if (!FRefNamed) {
    NormalizeDupNameInto(std::u16string_view(FRef->Filename, NameLength(*FRef)), FRefName);
    FRefNamed = true;
  }
  NormalizeDupNameInto(std::u16string_view(r.Filename, NameLength(r)), FName);
  return FName == FRefName;
}

void TDuplicateSearch::StartRun(const TMFT_RECORD& r) {
  FRef = &r;
  FRefNamed = false;
  FRefSize = r.SubFoldersTotSize();
  FRefFiles = r.SubFoldersNumFiles();
  FRefDirs = r.SubFoldersNumDirs();
  FRefDate = r.ModifiedDate;
  FHaveRef = true;
  FGroup = nullptr;
}

bool TDuplicateSearch::Step(int64_t positions) {
  if (!FDone) FDone = FMerge->Step(positions, [this](PMFT_RECORD r, int) {
    ++FDoneCount;
    if (r) Visit(*r);
    return true;
  });
  // The merge is freed once exhausted; later calls return true without work.
  if (FDone) FMerge.reset();
  return FDone;
}

void TDuplicateSearch::Visit(TMFT_RECORD& r) {
  ReleaseDupFiles(r);
  if (Matches(r)) {
    // A run without a group holds only its opening record, which is FPrev, so the group starts
    // with that record and this one.
    if (!FGroup) {
      FGroup = new TDUPFILES;
      FGroup->dupfiles = {FPrev, &r};
      FPrev->SetDupFiles(FGroup);
    } else {
      FGroup->dupfiles.push_back(&r);
    }
    // Members minus one: three members give 2.
    FGroup->dupcount = static_cast<int32_t>(FGroup->dupfiles.size() - 1);
    r.SetDupFiles(FGroup);
  } else {
    StartRun(r);
  }
  FPrev = &r;
}
