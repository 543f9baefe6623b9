#include "query/filter_match.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fold_table.h"
#include "base/saturating.h"

namespace {

using View = std::u16string_view;

// The record side of every text comparison: folded case and accents, and \ equal to /.
inline char16_t MatchFold(char16_t c) {
  const char16_t f = FoldChar(c);
  return f == u'\\' ? u'/' : f;
}

inline View NameOf(const TMFT_RECORD& r) {
  return r.Filename ? View(r.Filename, NameLength(r)) : View();
}

bool EndsWithFolded(View subject, View tail) {
  if (subject.size() < tail.size()) return false;
  const size_t off = subject.size() - tail.size();
  for (size_t i = 0; i < tail.size(); ++i)
    if (MatchFold(subject[off + i]) != tail[i]) return false;
  return true;
}

bool HasDot(View name) { return name.find(u'.') != View::npos; }

bool Compare(uint64_t left, int32_t op, uint64_t right) {
  switch (op) {
    case SO_EQ: return left == right;
    case SO_GT: return left > right;
    case SO_GE: return left >= right;
    case SO_LT: return left < right;
    case SO_LE: return left <= right;
    default: return false;
  }
}

template <typename T>
bool CompareSigned(T left, int32_t op, T right) {
  switch (op) {
    case SO_EQ: return left == right;
    case SO_GT: return left > right;
    case SO_GE: return left >= right;
    case SO_LT: return left < right;
    case SO_LE: return left <= right;
    default: return false;
  }
}

// The filter's own local-time conversion keeps the value when it cannot convert.
TDateTime FilterLocal(TDateTime utc) {
  TDateTime local;
  return UtcToLocalTime(utc, local) ? local : utc;
}

// Date-time comparison at one-second resolution: with a date on the right the calendar
// day decides first; a time of day alone compares times of day.
bool CompareDateTime(TDateTime modifiedUtc, int32_t op, TDateTime sotime) {
  int64_t leftDay, rightDay;
  int32_t leftSecond, rightSecond;
  SplitDateTime(FilterLocal(modifiedUtc), leftDay, leftSecond);
  SplitDateTime(sotime, rightDay, rightSecond);
  if (std::trunc(sotime) != 0 && leftDay != rightDay) return CompareSigned(leftDay, op, rightDay);
  return CompareSigned(leftSecond, op, rightSecond);
}

bool MatchComparison(const TMFT_RECORD& r, const TFilterItem& item, bool testSizes,
                     TLazyFullPath& path) {
  const bool folder = r.IsFolder();
  switch (item.sizeoptype) {
    case SOT_SIZE:
      return !testSizes || Compare(folder ? r.SubFoldersTotSize() : r.FileSize, item.sizeop, item.sizebytes);
    case SOT_ALLOC:
      return !testSizes ||
             Compare(folder ? r.SubFoldersTotSizeAlloc() : r.AllocSize, item.sizeop, item.sizebytes);
    case SOT_DATE: {
      const double local = r.ModifiedDate + StartupLocalOffset();
      if (!std::isfinite(local) || std::fabs(local) > 1e9) return false;
      return CompareSigned(static_cast<int64_t>(std::trunc(local)), item.sizeop,
                           static_cast<int64_t>(item.sodate));
    }
    case SOT_NAMELEN: return Compare(NameLength(r), item.sizeop, item.sizebytes);
    case SOT_PATHLEN: return Compare(path.LengthWithoutTrailing(), item.sizeop, item.sizebytes);
    case SOT_DUPCOUNT:
      return Compare(r.DupFiles() ? static_cast<uint64_t>(std::max(r.DupFiles()->dupcount, 0)) : 0,
                     item.sizeop, item.sizebytes);
    case SOT_DUPSIZE:
      return Compare(r.DupFiles() ? SaturatingMul(static_cast<uint64_t>(std::max(r.DupFiles()->dupcount, 0)),
                                                r.SubFoldersTotSize())
                                : 0,
                     item.sizeop, item.sizebytes);
    case SOT_DATETIME: return CompareDateTime(r.ModifiedDate, item.sizeop, item.sotime);
    default: return false;
  }
}

// Plain text in whole-path mode: it cannot span a delimiter, so searching the entry's name
// and each folder name above it gives the same answer as searching the full path, without
// building the path.
bool ContainsInNameOrAncestors(TLazyFullPath& path, View text) {
  if (path.Built() || !path.PreferChain()) return ContainsFolded(path.Get(), text);
  int depth = 0;
  for (const TMFT_RECORD* a = path.Record(); a && depth < 65536; a = a->ParentMFTRec, ++depth)
    if (ContainsFolded(NameOf(*a), text)) return true;
  return false;
}

bool MatchText(const TMFT_RECORD& r, const TFilterItem& item, bool wholePath, TLazyFullPath& path) {
  const View name = NameOf(r);
  const View text = item.filtertext;
  if (item.FilterNoExtension) return !HasDot(name);
  if (wholePath) {
    if (item.fileextension) return EndsWithFolded(name, text.substr(1));
    if (item.wildcards) return WildcardMatch(text, path.Get());
    if (!item.backslash) return ContainsInNameOrAncestors(path, text);
    return ContainsFolded(path.Get(), text);
  }
  if (item.fileextension) return EndsWithFolded(name, text.substr(1));  // same as *.ext
  if (item.wildcards) return WildcardMatch(text, name);
  return ContainsFolded(name, text);
}

bool MatchItem(const TMFT_RECORD& r, const TFilterItem& item, bool wholePath, bool testSizes,
               TLazyFullPath& path) {
  if (item.regex) return item.regex->Search(wholePath ? path.Get() : NameOf(r));
  if (item.foldersonly) return !testSizes || r.IsFolder();
  if (item.filesonly) return !r.IsFolder();
  if (item.dupsonly) return r.DupFiles() != nullptr;
  if (item.sizeop > 0) return MatchComparison(r, item, testSizes, path);
  return MatchText(r, item, wholePath, path);
}

// What a folder's totals or content decide, as opposed to the folder's own name, path
// and date.
bool DependsOnContent(const TFilterItem& item) {
  return item.foldersonly || item.filesonly ||
         (item.sizeop > 0 && (item.sizeoptype == SOT_SIZE || item.sizeoptype == SOT_ALLOC));
}

}  // namespace

namespace {

// Pattern units without * against subject units, ? matching any one.
bool SegmentMatches(View pattern, View subject) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != u'?' && pattern[i] != MatchFold(subject[i])) return false;
  return true;
}

}  // namespace

bool WildcardMatch(std::u16string_view pattern, std::u16string_view subject) {
  // The text before the first * is anchored at the start and the text after the last * at
  // the end; checking those first rejects most entries (*.log, */photo_*/*.log) at once.
  const size_t first = pattern.find(u'*');
  if (first == View::npos)
    return pattern.size() == subject.size() && SegmentMatches(pattern, subject);
  const size_t last = pattern.rfind(u'*');
  const View head = pattern.substr(0, first), tail = pattern.substr(last + 1);
  if (subject.size() < head.size() + tail.size() || !SegmentMatches(head, subject) ||
      !SegmentMatches(tail, subject.substr(subject.size() - tail.size())))
    return false;
  pattern = pattern.substr(first, last + 1 - first);  // starts and ends with *
  subject = subject.substr(head.size(), subject.size() - head.size() - tail.size());

  // Greedy scan that backtracks only to the last *: time is at most pattern x subject.
  size_t p = 0, s = 0, starP = View::npos, starS = 0;
  while (s < subject.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starS = s;
    } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == MatchFold(subject[s]))) {
      ++p;
      ++s;
    } else if (starP != View::npos) {
      p = starP + 1;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool ContainsFolded(std::u16string_view subject, std::u16string_view pattern) {
  if (pattern.empty()) return true;
  if (subject.size() < pattern.size()) return false;
  const char16_t first = pattern[0];
  const size_t last = subject.size() - pattern.size();
  for (size_t i = 0; i <= last; ++i) {
    if (MatchFold(subject[i]) != first) continue;
    size_t k = 1;
    while (k < pattern.size() && MatchFold(subject[i + k]) == pattern[k]) ++k;
    if (k == pattern.size()) return true;
  }
  return false;
}

namespace {

// Full path of `r` from its chain of parents, as the store composes it: a root is its
// name ("C:" becomes "C:\"), and a root whose name ends in the delimiter does not double it.
void BuildChainPath(const TMFT_RECORD* r, char16_t delimiter, std::u16string& out) {
  const View own = NameOf(*r);
  if (!r->ParentMFTRec) {
    out.assign(own);
    if (out.size() == 2 && out[1] == u':') out += delimiter;
    return;
  }
  // One walk collects the ancestors (and the length); the copy then needs no second walk.
  const TMFT_RECORD* stackChain[64];
  std::vector<const TMFT_RECORD*> longChain;
  const TMFT_RECORD** chain = stackChain;
  size_t depth = 0, len = own.size();
  for (const TMFT_RECORD* a = r->ParentMFTRec; a && depth < 65536; a = a->ParentMFTRec, ++depth) {
    if (depth == 64) {
      longChain.assign(stackChain, stackChain + 64);
      chain = nullptr;
    }
    if (chain)
      chain[depth] = a;
    else
      longChain.push_back(a);
    len += NameLength(*a) + 1;
  }
  if (!chain) chain = longChain.data();
  out.resize(len);
  size_t pos = len - own.size();
  std::copy(own.begin(), own.end(), out.begin() + static_cast<ptrdiff_t>(pos));
  for (size_t i = 0; i < depth; ++i) {
    out[--pos] = delimiter;
    const View n = NameOf(*chain[i]);
    pos -= n.size();
    std::copy(n.begin(), n.end(), out.begin() + static_cast<ptrdiff_t>(pos));
  }
  const TMFT_RECORD* root = chain[depth - 1];
  const size_t rn = NameLength(*root);
  if (rn > 0 && root->Filename[rn - 1] == delimiter && out.size() > rn && out[rn] == delimiter)
    out.erase(rn, 1);
}

}  // namespace

std::u16string_view TLazyFullPath::Get() {
  if (FBuilt) return FPath;
  FBuilt = true;
  const TMFT_RECORD* r = FRecord;
  if (!r) return FPath;
  const View own = NameOf(*r);
  if (FHasParentPath) {
    FPath.reserve(FParentPath.size() + own.size() + 2);
    FPath.assign(FParentPath);
    if (!FPath.empty() && FPath.back() != FDelimiter) FPath += FDelimiter;
    FPath += own;
  } else if (!r->ParentMFTRec) {
    BuildChainPath(r, FDelimiter, FPath);
    return FPath;  // a root gets no trailing delimiter
  } else if (FCache) {
    if (FCache->Parent != r->ParentMFTRec) {
      FCache->Parent = r->ParentMFTRec;
      BuildChainPath(r->ParentMFTRec, FDelimiter, FCache->Path);
      if (FCache->Path.empty() || FCache->Path.back() != FDelimiter) FCache->Path += FDelimiter;
    }
    FPath.reserve(FCache->Path.size() + own.size() + 1);
    FPath.assign(FCache->Path);
    FPath += own;
  } else {
    BuildChainPath(r, FDelimiter, FPath);
  }
  if (r->IsFolder()) {
    FPath += FDelimiter;
    FAddedTrailing = true;
  }
  return FPath;
}

size_t TLazyFullPath::LengthWithoutTrailing() {
  const size_t n = Get().size();
  return FAddedTrailing ? n - 1 : n;
}

bool MatchFilters(const TFilters_AND& filters, bool wholePath, bool testSizes, TLazyFullPath& path) {
  const TMFT_RECORD* r = path.Record();
  if (!r) return false;
  for (const TFilters_OR& group : filters) {
    bool groupResult = false;
    for (const TFilterItem& item : group) {
      if (MatchItem(*r, item, wholePath, testSizes, path) != item.NOTFlag) {
        groupResult = true;
        break;
      }
    }
    if (!groupResult) return false;
  }
  return true;
}

bool MatchFiltersBeforeTotals(const TFilters_AND& filters, bool wholePath, TLazyFullPath& path) {
  const TMFT_RECORD* r = path.Record();
  if (!r) return false;
  const bool folder = r->IsFolder();
  for (const TFilters_OR& group : filters) {
    bool groupResult = false;
    for (const TFilterItem& item : group) {
      if (folder && DependsOnContent(item)) continue;  // unknown: cannot make the group true
      if (MatchItem(*r, item, wholePath, true, path) != item.NOTFlag) {
        groupResult = true;
        break;
      }
    }
    if (!groupResult) return false;
  }
  return true;
}

bool MatchFilters(const TMFT_RECORD* record, const TFilters_AND& filters, bool wholePath,
                  bool testSizes, char16_t delimiter) {
  if (filters.empty()) return true;
  TLazyFullPath path(record, delimiter);
  return MatchFilters(filters, wholePath, testSizes, path);
}
