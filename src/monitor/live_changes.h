// What the window does with the folder monitors' reports, kept apart from the window so
// a test can drive it: which folder each source's monitor watches, marking a removed
// entry and everything below it, and the re-total once the changes have settled.
//
// Only removals change the results; any other change only asks for the same re-total,
// which shows the figures the results already hold. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "app/scan_results.h"
#include "monitor/folder_mon.h"

// The folder a monitor should watch for the source in slot `slot` of the results: the
// path of the store's root as the tree shows it. Empty when the source cannot be watched:
// a .MFT dump, a CSV file, a portable device, an NTFS image that is not mounted.
std::string WatchedFolderOf(const TScanResults& results, size_t slot);

// A change reported by the monitor of the source in `slot`, whose folder is `folder`.
// A removal is looked up below that source's root (names compare exactly) and marked
// Deleted with its whole subtree; the entries newly marked are appended to
// `DeletedNodesList`. True when the refresh is due: any change other than a removal, or
// a removal that found its entry. A removal of something the results do not show (never
// scanned, filtered out, marked already) changes nothing.
bool ApplyFolderChange(TScanResults& results, size_t slot, const TFolderItemInfo& item,
                       std::vector<TNodeId>& DeletedNodesList);

// The refresh: every store's folder totals again, so deleted entries no longer count
// towards their ancestors; the file-group nodes' copies; each watched source's used
// space and volume figures. `filter` is the filter the results were made with: under a
// folders-only filter the totals keep counting the hidden files, as they did when the
// filter was applied.
void RefreshTotals(TScanResults& results, const TScanFilter& filter);
