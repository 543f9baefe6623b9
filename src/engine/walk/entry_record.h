// What a record says about a file system entry: its kind, attributes, sizes and dates,
// taken from the entry's description. Shared by the walk and by live changes, so an
// entry that appears after the scan looks exactly as if the scan had found it.
#pragma once

#include <string_view>

#include "engine/store/mft_record.h"
#include "platform/dir_listing.h"

// Sets `r`'s kind, attributes, sizes and dates for the entry `name` (its name in the
// folder, as bytes). Without a description (`st` nil: the entry could not be looked at)
// the listing's `kind` is all there is, and sizes and dates are 0.
void DescribeEntry(TMFT_RECORD& r, std::string_view name, TEntryKind kind, const TEntryStat* st);
