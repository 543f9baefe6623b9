// What a row of the results tree shows, as text: the tree view paints these texts, and
// the clipboard copy of the visible tree and the treemap's caption take them from here
// too, so no two places disagree about a label, a size or a percentage.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "export/value_format.h"
#include "tree/result_tree.h"

// The size and allocated size a row shows: the subtree totals, but a further hard-link
// name (DoNotCountFlag, left out of every total) shows its own figures.
uint64_t ShownSize(const TMFT_RECORD& r);
uint64_t ShownAllocated(const TMFT_RECORD& r);

// "[n files in    /path]": the label of a file-group node, with the singular word when
// its folder holds exactly one file.
std::u16string FileGroupLabel(const TResultTree& tree, TNodeId node, const TFormatSettings& fs);

// "% of Parent" of a node: 0 for a deleted entry, 100 for a source's root; otherwise
// its size over its parent folder's when the tree is sorted by Size, its allocated
// size over the parent's otherwise. Inside a file-group node the base is the folder's
// own files, which is what the group stands for. 0 when the base is 0.
float PercentOfParent(const TResultTree& tree, TNodeId node);

// The caption a source's root shows instead of its path (the drive's entry of the
// source list), when there is one.
using TRootCaption = std::function<std::optional<std::u16string>(const TNTFS_FILES* store)>;

// The text of one cell of the tree view, by TTreeColumn; "% of Parent" is the number
// drawn over the bar. Counts are empty for files and file-group nodes; the attributes
// are empty for file-group nodes and sources' roots.
std::u16string TreeCellText(const TResultTree& tree, TNodeId node, int column, const TValueFormat& format,
                            const TRootCaption& rootCaption = {});
