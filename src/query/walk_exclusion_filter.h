// The filter language behind a folder walk's exclusion: the walk drops every entry that
// its exclude expression matches, from all walking threads at once.
#pragma once

#include <memory>
#include <string_view>

#include "engine/walk/walk_exclusion.h"

// A TWalkExclusionParser: parses `text` (which may turn `fullPath` on); nil when the
// expression is empty. Sizes and =folders count as matching during a walk: the folder
// totals do not exist yet.
std::unique_ptr<TWalkExclusion> ParseWalkExclusion(std::u16string_view text, bool& fullPath);
