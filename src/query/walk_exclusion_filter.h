// The filter language behind a folder walk's exclusion: the walk drops every entry that
// its exclude expression matches, from all walking threads at once.
#pragma once

#include <memory>
#include <string_view>

#include "engine/walk/walk_exclusion.h"

// A TWalkExclusionParser: parses `text` (which may turn `fullPath` on); nil when the
// expression is empty. Files are dropped by their own size; a folder is never dropped by
// a size or =folders/=files term, since its totals do not exist yet
// (MatchFiltersBeforeTotals): the filter after the walk judges it.
std::unique_ptr<TWalkExclusion> ParseWalkExclusion(std::u16string_view text, bool& fullPath);
