/*
 * Wraps a parsed filter expression as a walk exclusion. ParseWalkExclusion returns null for an
 * empty expression. Otherwise it returns an object that owns the filters, frees them when
 * destroyed, and tests each entry with MatchFiltersBeforeTotals against a lazily built path.
 */
#include "query/walk_exclusion_filter.h"

#include "query/filter_match.h"
#include "query/filter_parse.h"

namespace {

class TFilterWalkExclusion : public TWalkExclusion {
 public:
  TFilterWalkExclusion(TFilters_AND filters, bool fullPath)
      : FFilters(std::move(filters)), FFullPath(fullPath) {}
  ~TFilterWalkExclusion() override { FreeFilters(FFilters); }

  bool Excluded(const TMFT_RECORD& r) const override {
    // Walks are of this machine's folders, whose paths use '/'.
    TLazyFullPath path(&r, u'/');
    return MatchFiltersBeforeTotals(FFilters, FFullPath, path);
  }

 private:
  TFilters_AND FFilters;
  bool FFullPath;
};

}  // namespace

std::unique_ptr<TWalkExclusion> ParseWalkExclusion(std::u16string_view text, bool& fullPath) {
  TFilters_AND filters;
  ParseFilter(text, filters, fullPath);
  if (filters.empty()) return nullptr;
  return std::make_unique<TFilterWalkExclusion>(std::move(filters), fullPath);
}
