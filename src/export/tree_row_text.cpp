/*
 * Derives the texts of a results-tree row from its node data. ShownSize and ShownAllocated choose
 * between subtree totals and a record's own figures. PercentOfParent divides one of them by a base
 * taken from the parent folder, or, inside a file-group node, from the folder's own files.
 * TreeCellText dispatches by column.
 */
#include "export/tree_row_text.h"

#include "base/translate.h"
#include "export/date_text.h"

uint64_t ShownSize(const TMFT_RECORD& r) { return r.DoNotCountFlag ? r.FileSize : r.SubFoldersTotSize(); }

uint64_t ShownAllocated(const TMFT_RECORD& r) {
  return r.DoNotCountFlag ? r.AllocSize : r.SubFoldersTotSizeAlloc();
}

std::u16string FileGroupLabel(const TResultTree& tree, TNodeId node, const TFormatSettings& fs) {
  const TreeNodeData& d = tree.Data(node);
  const int32_t files = d.Record ? d.Record->ThisFolderNumFiles() : 0;
  return u"[" + FormatCount(static_cast<int64_t>(files), fs) + u" " +
         Translate(files == 1 ? u"文件在    " : u"文件在     ") + u" " + tree.FullPath(node) + u"]";
}

float PercentOfParent(const TResultTree& tree, TNodeId node) {
  const TreeNodeData& d = tree.Data(node);
  if (!d.Record || d.Record->Deleted) return 0;
  // A file-group node without a parent record is not treated as a root and falls through to the
  // base lookup.
  if (!d.ParentRecord && !d.IsFileNode) return 100;
  const bool bySize = tree.Sort().Column == tcSize;
  const TMFT_RECORD& r = *d.Record;
  const uint64_t value = bySize ? ShownSize(r) : ShownAllocated(r);
  uint64_t base = 0;
  const TNodeId parent = tree.Parent(node);
  // A parent that is a file-group node stands for its folder's files, so its ParentRecord's
  // ThisFolder totals are the base. For example, a 300-byte file in a folder whose own files total
  // 1200 bytes gives 25.
  if (parent != kInvisibleRoot && tree.Data(parent).IsFileNode) {
    const TMFT_RECORD* folder = tree.Data(parent).ParentRecord;
    if (folder) base = bySize ? folder->ThisFolderTotSize() : folder->ThisFolderTotSizeAlloc();
  } else if (d.ParentRecord) {
    base = bySize ? d.ParentRecord->SubFoldersTotSize() : d.ParentRecord->SubFoldersTotSizeAlloc();
  }
  if (base == 0) return 0;
  return static_cast<float>(static_cast<double>(value) / static_cast<double>(base) * 100.0);
}

std::u16string TreeCellText(const TResultTree& tree, TNodeId node, int column, const TValueFormat& format,
                            const TRootCaption& rootCaption) {
  const TreeNodeData& d = tree.Data(node);
  if (!d.Record) return {};
  const TMFT_RECORD& r = *d.Record;
  const bool group = d.IsFileNode != 0;
  // A root is a non-group node without a parent record. It shows a caption or path instead of a
  // name, and no attributes.
  const bool root = !group && !d.ParentRecord;
  const bool folderCounts = r.IsFolder() && !group;
  switch (column) {
    case tcFolder:
      if (group) return FileGroupLabel(tree, node, format.FS());
      if (root) {
        // The caption is used only when a callback is given and returns a value. Otherwise the
        // full path is shown.
        if (rootCaption)
          if (auto caption = rootCaption(tree.StoreOf(node))) return *caption;
        return tree.FullPath(node);
      }
      return std::u16string(r.Filename ? r.Filename : u"", NameLength(r));
    case tcPercentOfParent:
      return format.FormatPercent(PercentOfParent(tree, node));
    case tcSize:
      return format.FormatSize(ShownSize(r));
    case tcAllocated:
      return format.FormatSize(ShownAllocated(r));
    case tcFiles:
      return folderCounts ? FormatCount(static_cast<int64_t>(r.SubFoldersNumFiles()), format.FS()) : u"";
    case tcFolders:
      return folderCounts ? FormatCount(static_cast<int64_t>(r.SubFoldersNumDirs()), format.FS()) : u"";
    case tcItems:
      return folderCounts ? FormatCount(static_cast<int64_t>(r.SubFoldersNumFiles()) + r.SubFoldersNumDirs(), format.FS())
                          : u"";
    case tcModified:
      return ViewDateTimeText(group ? d.ModifiedDate : r.ModifiedDate, format.FS());
    case tcAttributes:
      return group || root ? u"" : AttributeLetters(r.DOSAttrib);
    default:
      return {};
  }
}
