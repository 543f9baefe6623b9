// The entries a folder walk drops as it goes (the exclude expression): an excluded
// entry never reaches the store, and an excluded folder is never listed.
//
// The filter language lives above the engine (src/query), so the engine only knows this
// interface; whoever starts a scan supplies the expression through it.
#pragma once

#include <memory>
#include <string_view>

#include "engine/store/mft_record.h"

class TWalkExclusion {
 public:
  virtual ~TWalkExclusion() = default;
  // True when `r` must be dropped. `r` is linked to its parent (whose path is complete)
  // but not stored yet. Called from every walking thread at once.
  virtual bool Excluded(const TMFT_RECORD& r) const = 0;
};

// Parses an exclude expression for a walk; nil when the expression excludes nothing.
// `fullPath` is the caller's whole-path switch, which the expression may turn on.
using TWalkExclusionParser = std::unique_ptr<TWalkExclusion> (*)(std::u16string_view text,
                                                                 bool& fullPath);
