/*
 * Fills a record's kind, attribute bits, sizes and dates from an entry's description, or from the
 * listing's kind alone when there is none.
 */
#include "engine/walk/entry_record.h"

#include "engine/walk/parallel_walk.h"

void DescribeEntry(TMFT_RECORD& r, std::string_view name, TEntryKind kind, const TEntryStat* st) {
  // A description, when present, decides folder and link over the listing's kind.
  const bool folder = st ? st->IsFolder() : kind == TEntryKind::Folder;
  const bool link = st ? st->IsLink() : kind == TEntryKind::Link;
  uint32_t attrib = 0;
  if (folder) attrib |= FILE_ATTRIBUTE_DIRECTORY;
  if (link) attrib |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (!name.empty() && name[0] == '.') attrib |= FILE_ATTRIBUTE_HIDDEN;
  if (st && !link && st->WritableByNobody()) attrib |= FILE_ATTRIBUTE_READONLY;
  r.DOSAttrib = attrib;
  r.FileRecFlags = folder ? FRF_FOLDER : 0;
  if (!st) return;
  if (!folder) {
    r.FileSize = st->Size;
    // Counted in 512-byte blocks: 8 blocks give 4096 bytes.
    r.AllocSize = st->Blocks * 512;
  }
  r.ModifiedDate = UnixTimeToDateTime(st->Mtime);
  r.LastAccessDate = UnixTimeToDateTime(st->Atime);
  // Without a birth time, the change time stands in for creation.
  r.CreatedDate = UnixTimeToDateTime(st->HasBtime ? st->Btime : st->Ctime);
}
