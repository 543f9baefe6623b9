/*
 * Computes the file view's cell texts and the clipboard lines of a view. DriveTotals sums the
 * roots of all stores once. PercentOfDrive divides a record's shown size or allocation by that
 * sum. FileCellText picks the figure for each column and formats it through TValueFormat.
 */
#include "export/file_row_text.h"

#include "export/date_text.h"
#include "export/tree_row_text.h"

TDriveTotals DriveTotals(const TNTFS_FILES_ARRAY& m) {
  TDriveTotals t;
  for (const auto& store : m) {
    // Stores that are null or have no root tree are skipped and add nothing to either total.
    if (!store || !store->MFTRoot) continue;
    t.Size += store->MFTRoot->SubFoldersTotSize();
    t.Allocated += store->MFTRoot->SubFoldersTotSizeAlloc();
  }
  return t;
}

float PercentOfDrive(const TMFT_RECORD& r, const TDriveTotals& totals, bool bySize) {
  if (r.Deleted) return 0;
  const uint64_t base = bySize ? totals.Size : totals.Allocated;
  if (base == 0) return 0;
  const uint64_t value = bySize ? ShownSize(r) : ShownAllocated(r);
  // For example, 250 bytes over a 1000-byte base gives 25.0.
  return static_cast<float>(static_cast<double>(value) / static_cast<double>(base) * 100.0);
}

uint64_t DupCount(const TMFT_RECORD& r) {
  return r.DupFiles() && r.DupFiles()->dupcount > 0 ? static_cast<uint64_t>(r.DupFiles()->dupcount) : 0;
}

uint64_t DupSize(const TMFT_RECORD& r) { return DupCount(r) * ShownSize(r); }

std::u16string FileCellText(const TNTFS_FILES& store, const TMFT_RECORD& r, int column, const TValueFormat& format,
                            const TDriveTotals& totals, bool bySize) {
  switch (column) {
    case fcName:
      return std::u16string(r.Filename ? r.Filename : u"", NameLength(r));
    case fcPercentOfDrive:
      return format.FormatPercent(PercentOfDrive(r, totals, bySize));
    case fcSize:
      return format.FormatSize(ShownSize(r));
    case fcModified:
      return ViewDateTimeText(r.ModifiedDate, format.FS());
    case fcAttributes:
      return AttributeLetters(r.DOSAttrib);
    case fcAllocated:
      // A further hard-link name's allocation is counted with its first name.
      return r.DoNotCountFlag ? u"(" + format.FormatSize(ShownAllocated(r)) + u")"
                              : format.FormatSize(ShownAllocated(r));
    case fcPath:
      return store.GetFullPath(&r);
    case fcDupCount:
      // A group with a dupcount of 0 or below still shows "0". Only a missing group empties the
      // cell.
      if (!r.DupFiles()) return {};
      {
        const std::string digits = std::to_string(DupCount(r));
        return std::u16string(digits.begin(), digits.end());
      }
    case fcDupSize:
      return r.DupFiles() ? format.FormatSize(DupSize(r)) : u"";
    default:
      return {};
  }
}

void AppendClipboardLine(std::u16string& out, uint64_t size, int level, std::u16string_view label,
                         const TValueFormat& format) {
  const std::u16string sizeText = format.FormatSize(size);
  // For example, "1,024" is five characters, so 15 spaces precede it. Level 0 then adds two spaces
  // before the label.
  if (sizeText.size() < 20) out.append(20 - sizeText.size(), u' ');
  out += sizeText;
  out.append(static_cast<size_t>(level + 1) * 2, u' ');
  out += label;
  out += u"\r\n";
}
