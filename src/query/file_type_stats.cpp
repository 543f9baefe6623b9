#include "query/file_type_stats.h"

#include <algorithm>
#include <unordered_map>

#include "base/ascii_case.h"
#include "base/fold_table.h"
#include "base/name_codec.h"
#include "base/saturating.h"
#include "engine/store/parallel_ranges.h"
#include "query/filter_match.h"
#include "query/filter_parse.h"

namespace {

PMFT_RECORD RootOf(const TNTFS_FILES& store) {
  return store.MFTRoot ? store.MFTRoot : store.DirEntry(ROOT_RECNO);
}

}  // namespace

std::u16string ExtensionKey(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || name.size() - dot > TFileTypeStats::kMaxExtensionLength)
    return {};
  return AsciiLowered(name.substr(dot));
}

void TFileTypeStats::ClearFileTypeStats() {
  ExtSizes.clear();
  ExtSizesTop12.clear();
  Rows.clear();
}

void TFileTypeStats::BuildFileTypeStats(const TNTFS_FILES_ARRAY& m,
                                        const THeadlessFileTypeFilter* headless) {
  ClearFileTypeStats();
  TFilters_AND include, exclude;
  if (headless) {
    // The parser folds what it matches as text itself; folding the whole text first would
    // turn expressions such as \D into \d.
    bool wholePath = headless->FilterFullPath;
    ParseFilter(headless->Include, include, wholePath);
    ParseFilter(headless->Exclude, exclude, wholePath);
  }
  const bool filtering = !include.empty() || !exclude.empty();

  // Each store's files are counted in ranges on every processor; the ranges are then
  // added up in order, so the extensions stand in the order the files first show them,
  // exactly as one pass over every file would leave them.
  std::unordered_map<std::u16string, size_t> index;  // extension -> position in ExtSizes
  auto add = [&](std::u16string& ext, const TExtSizeEntry& counted) {
    auto it = index.find(ext);
    if (it == index.end() && index.size() >= kMaxExtensions) {
      ext.clear();  // too many kinds: the rest share the empty extension
      it = index.find(ext);
    }
    if (it == index.end()) {
      it = index.emplace(ext, ExtSizes.size()).first;
      ExtSizes.push_back({std::move(ext), {}});
    }
    TExtSizeEntry& e = ExtSizes[it->second].Entry;
    e.TotalSize = SaturatingAdd(e.TotalSize, counted.TotalSize);
    e.TotalAlloc = SaturatingAdd(e.TotalAlloc, counted.TotalAlloc);
    e.FileCount += counted.FileCount;
  };
  for (const auto& store : m) {
    if (!store) continue;
    const char16_t delimiter = store->PathDelimiter();
    const auto& list = store->FFileList;
    const std::vector<size_t> bounds = SplitBounds(list.size());
    std::vector<std::vector<TExtSize>> ranges(bounds.size() - 1);
    RunRanges(bounds, [&](size_t from, size_t to) {
      const size_t k = static_cast<size_t>(std::lower_bound(bounds.begin(), bounds.end(), from) - bounds.begin());
      std::vector<TExtSize>& counted = ranges[k];
      std::unordered_map<std::u16string, size_t> seen;
      TParentPathCache cache;
      for (size_t i = from; i < to; ++i) {
        // The records and their names lie all over memory: ask for them ahead, the
        // records further ahead than the names read from them.
        if (i + 16 < to && list[i + 16]) __builtin_prefetch(list[i + 16]);
        if (i + 8 < to && list[i + 8]) __builtin_prefetch(list[i + 8]->Filename);
        const TMFT_RECORD* r = list[i];
        if (!r || r->Filtered || r->IsFolder()) continue;
        if (filtering) {
          // File types are matched against full paths whatever the whole-path switch says.
          TLazyFullPath path(r, delimiter, &cache);
          if (!MatchFilters(include, true, true, path)) continue;
          if (!exclude.empty() && MatchFilters(exclude, true, true, path)) continue;
        }
        std::u16string ext = ExtensionKey(r->Filename ? std::u16string_view(r->Filename, NameLength(*r)) : u"");
        auto it = seen.find(ext);
        if (it == seen.end()) {
          it = seen.emplace(ext, counted.size()).first;
          counted.push_back({std::move(ext), {}});
        }
        TExtSizeEntry& e = counted[it->second].Entry;
        e.TotalSize = SaturatingAdd(e.TotalSize, r->FileSize);
        if (!r->DoNotCountFlag) e.TotalAlloc = SaturatingAdd(e.TotalAlloc, r->AllocSize);
        ++e.FileCount;
      }
    });
    for (std::vector<TExtSize>& counted : ranges)
      for (TExtSize& x : counted) add(x.Ext, x.Entry);
  }
  FreeFilters(include);
  FreeFilters(exclude);

  std::sort(ExtSizes.begin(), ExtSizes.end(),
            [](const TExtSize& a, const TExtSize& b) { return a.Entry.TotalSize > b.Entry.TotalSize; });
  for (size_t i = 0; i < 12; ++i) ExtSizesTop12.push_back(i < ExtSizes.size() ? ExtSizes[i].Ext : u"*");

  uint64_t sumSize = 0, sumAlloc = 0;
  for (const auto& store : m) {
    if (!store) continue;
    if (const TMFT_RECORD* root = RootOf(*store)) {
      sumSize = SaturatingAdd(sumSize, root->SubFoldersTotSize());
      sumAlloc = SaturatingAdd(sumAlloc, root->SubFoldersTotSizeAlloc());
    }
  }
  Rows.reserve(ExtSizes.size());
  for (const TExtSize& x : ExtSizes) {
    TFileTypeRow row;
    row.Extension = x.Ext.substr(0, 30);
    row.TotalSize = x.Entry.TotalSize;
    row.TotalAlloc = x.Entry.TotalAlloc;
    row.FileCount = x.Entry.FileCount;
    row.SizePercent = sumSize ? static_cast<float>(static_cast<double>(x.Entry.TotalSize) / sumSize * 100.0) : 0.0f;
    row.AllocPercent =
        sumAlloc ? static_cast<float>(static_cast<double>(x.Entry.TotalAlloc) / sumAlloc * 100.0) : 0.0f;
    Rows.push_back(std::move(row));
  }
}

TFileTypeSortOrder FileTypeSortOrder(int sortByFileTypes) {
  switch (sortByFileTypes) {
    case 1: return TFileTypeSortOrder::SizeDescending;
    case 2: return TFileTypeSortOrder::AllocatedDescending;
    default: return TFileTypeSortOrder::ExtensionAscending;
  }
}

void SortFileTypeRows(std::vector<TFileTypeRow>& rows, TFileTypeSortOrder order) {
  // Extensions compare by the bytes of their text, as 8-bit strings do.
  auto byExtension = [](const TFileTypeRow& a, const TFileTypeRow& b) {
    return NameToBytes(a.Extension) < NameToBytes(b.Extension);
  };
  switch (order) {
    case TFileTypeSortOrder::SizeDescending:
      std::sort(rows.begin(), rows.end(), [&](const TFileTypeRow& a, const TFileTypeRow& b) {
        return a.TotalSize != b.TotalSize ? a.TotalSize > b.TotalSize : byExtension(a, b);
      });
      break;
    case TFileTypeSortOrder::AllocatedDescending:
      std::sort(rows.begin(), rows.end(), [&](const TFileTypeRow& a, const TFileTypeRow& b) {
        return a.TotalAlloc != b.TotalAlloc ? a.TotalAlloc > b.TotalAlloc : byExtension(a, b);
      });
      break;
    default:
      // By the type's name; a row without one by its extension.
      std::sort(rows.begin(), rows.end(), [&](const TFileTypeRow& a, const TFileTypeRow& b) {
        if (a.Description.empty() && b.Description.empty()) return byExtension(a, b);
        const std::u16string& ka = a.Description.empty() ? a.Extension : a.Description;
        const std::u16string& kb = b.Description.empty() ? b.Extension : b.Description;
        const int r = CompareNames(ka.c_str(), kb.c_str());
        return r != 0 ? r < 0 : byExtension(a, b);
      });
      break;
  }
}
