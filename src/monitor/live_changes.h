// What the window does with the folder monitors' reports, kept apart from the window so
// a test can drive it: which folder each source's monitor watches, marking a removed
// entry and everything below it, and the re-total once the changes have settled.
//
// By default only removals change the results; any other change only asks for the same
// re-total, which shows the figures the results already hold. With new and changed files
// applied (an option), a file that appears or changes is looked at on disk and shown as
// it now is. Main thread only.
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

// What a change did to the results.
enum class TLiveEffect : uint8_t {
  None,     // nothing to show
  Totals,   // figures changed: the re-total shows them
  Entries,  // entries were added: the totals, the tree and the statistics are made again
};

// A file created, changed or moved in below the source in `slot`, looked at on disk:
// a file the results show gets its new size, date and attributes (Totals); a file they
// do not hold yet is added to its folder when that folder is shown (Entries: the
// results show it after their Reload). Folders,
// entries gone again and changes outside the shown folders change nothing. Under a
// filter a file the view does not show cannot be told from a new one, so only the shown
// ones are updated; the next filter run or scan finds the rest.
TLiveEffect ApplyNewOrChangedFile(TScanResults& results, size_t slot, const TFolderItemInfo& item);

// The window's handling of one change: a removal as ApplyFolderChange does it, and with
// `applyNewAndChanged` also the old name of a rename (its new name is added) and every
// new or changed file as ApplyNewOrChangedFile does it.
TLiveEffect ApplyLiveChange(TScanResults& results, size_t slot, const TFolderItemInfo& item,
                            std::vector<TNodeId>& DeletedNodesList, bool applyNewAndChanged);
