// Matching one record against a parsed filter expression.
//
// Matching reads the record, the expression and process-wide constants and writes
// nothing shared, so one expression may be matched from several threads at once.
#pragma once

#include <string>
#include <string_view>

#include "engine/store/mft_record.h"
#include "query/filter_types.h"

// The path of the folder the previous entry was in, reused by the next entry of the same
// folder. Valid for one pass over one store that nothing changes meanwhile (FilterResults,
// an export, the file-type statistics); entries of one folder usually follow each other.
struct TParentPathCache {
  const TMFT_RECORD* Parent = nullptr;
  std::u16string Path;  // ends with the delimiter
};

// An entry's full path, built only when an alternative needs it and then at most once:
// from the record's chain of parents, or from the folder path of its parent when the
// caller already holds that (the directory walk). Folders get a trailing delimiter,
// except a root whose name ends in one already.
class TLazyFullPath {
 public:
  explicit TLazyFullPath(const TMFT_RECORD* record, char16_t delimiter = u'/',
                         TParentPathCache* cache = nullptr)
      : FRecord(record), FDelimiter(delimiter), FCache(cache) {}
  TLazyFullPath(const TMFT_RECORD* record, std::u16string_view parentFolderPath,
                char16_t delimiter)
      : FRecord(record), FDelimiter(delimiter), FParentPath(parentFolderPath), FHasParentPath(true) {}

  std::u16string_view Get();
  // Length of the full path without a folder's trailing delimiter.
  size_t LengthWithoutTrailing();
  bool Built() const { return FBuilt; }
  // Names above the entry are worth searching one by one instead of building the path:
  // its parents are linked and no cheaper way to the path exists.
  bool PreferChain() const { return !FHasParentPath && !FCache; }
  const TMFT_RECORD* Record() const { return FRecord; }

 private:
  const TMFT_RECORD* FRecord;
  char16_t FDelimiter;
  TParentPathCache* FCache = nullptr;
  std::u16string_view FParentPath;
  bool FHasParentPath = false;
  bool FBuilt = false;
  bool FAddedTrailing = false;
  std::u16string FPath;
};

// True when `record` passes every group of `filters`. `wholePath` matches text against
// full paths instead of names; with `testSizes` false every size and allocated-size
// comparison and every =folders keyword counts as matching. `delimiter` is the store's.
bool MatchFilters(const TMFT_RECORD* record, const TFilters_AND& filters, bool wholePath,
                  bool testSizes, char16_t delimiter = u'/');
// The same with a path source the caller set up (for example from the walk's folder path).
bool MatchFilters(const TFilters_AND& filters, bool wholePath, bool testSizes,
                  TLazyFullPath& path);

// Whether `filters` certainly match an entry found while walking, before any folder
// total exists. A file is decided by its own figures. For a folder, size and
// allocated-size comparisons and the =folders / =files keywords depend on what lies
// below it, which the walk has not seen: they never make a folder match, negated or
// not. So an exclude such as >1G or =folders drops files by their own size or kind and
// leaves every folder to be judged with its totals, as for every other source.
bool MatchFiltersBeforeTotals(const TFilters_AND& filters, bool wholePath, TLazyFullPath& path);

// Matching primitives on folded text (exposed for the largest-files search).
// `pattern` is folded for matching; `subject` is raw and folded unit by unit.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view subject);
bool ContainsFolded(std::u16string_view subject, std::u16string_view pattern);
