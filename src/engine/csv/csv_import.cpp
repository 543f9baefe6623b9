#include "engine/csv/csv_import.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/ascii_case.h"
#include "engine/csv/csv_format.h"
#include "base/name_codec.h"
#include "platform/local_time.h"
#include "platform/read_only_file.h"

namespace {

enum class TNumber { Ok, NotANumber, TooLarge };

// A plain unsigned decimal number no larger than `max`: no sign, blank or exponent. An
// empty field is a missing one and reads as 0.
TNumber ReadNumber(std::string_view s, uint64_t max, uint64_t& value) {
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return TNumber::NotANumber;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (max - digit) / 10) return TNumber::TooLarge;
    value = value * 10 + digit;
  }
  return TNumber::Ok;
}

// The capacity columns are figures about the drive, not about a row: anything that is
// not a number reads as 0, as for a drive that could not be asked.
uint64_t NumberOr0(std::string_view s) {
  uint64_t v = 0;
  return ReadNumber(s, std::numeric_limits<uint64_t>::max(), v) == TNumber::Ok ? v : 0;
}

bool ReadDigits(std::string_view s, size_t pos, size_t len, int& value) {
  value = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// "yyyy/mm/dd HH:nn:ss" with any separators, as a local date-time.
bool ReadLocalTime(std::string_view s, TDateTime& local) {
  int y, mo, d, h, mi, sec;
  if (s.size() < 19 || !ReadDigits(s, 0, 4, y) || !ReadDigits(s, 5, 2, mo) ||
      !ReadDigits(s, 8, 2, d) || !ReadDigits(s, 11, 2, h) || !ReadDigits(s, 14, 2, mi) ||
      !ReadDigits(s, 17, 2, sec))
    return false;
  int32_t day = 0;
  if (!TryEncodeDate(y, mo, d, day) || h > 23 || mi > 59 || sec > 59) return false;
  local = day + (h * 3600 + mi * 60 + sec) / 86400.0;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

constexpr std::string_view kCapacityLabel = "DRIVECAPACITY";
constexpr std::string_view kLastAccessLabel = "LASTACCESSDATE";
constexpr std::string_view kCreatedLabel = "CREATEDDATE";
// The fixed columns every export writes: a line with at least as many is a header.
constexpr size_t kFixedColumns = 7;

// A name a record may carry: not empty, not "." or "..", no NUL, at most 255 units.
// Anything else in a path would make it mean another file than the row says.
bool AcceptableName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.size() <= 255 &&
         name.find(u'\0') == std::u16string::npos;
}

template <typename T>
T& Slot(std::vector<T>& v, uint64_t i) {
  if (v.size() <= i) v.resize(i + 10000, 0);
  return v[i];
}

const char* FaultReason(TCsvRowFault fault) {
  switch (fault) {
    // A quote left open runs on to the next one, which is then followed by text.
    case TCsvRowFault::TextAfterQuote: return "a quote is not closed (or one inside a field is not doubled)";
    case TCsvRowFault::UnclosedQuote: return "a quote is not closed";
    case TCsvRowFault::TooLong: return "the row is longer than 4 MiB";
    case TCsvRowFault::TooManyFields: return "the row has more than 64 fields";
    case TCsvRowFault::None: break;
  }
  return nullptr;
}
static_assert(TCsvRowReader::kMaxRowBytes == 4 << 20 && TCsvRowReader::kMaxFields == 64,
              "the reasons above name the reader's limits");

}  // namespace

TCsvImporter::TCsvImporter(TNTFS_FILES& store) : FStore(store), FEntries(store.FFileList) {}

// --- records and folders -------------------------------------------------------------

PMFT_RECORD TCsvImporter::NewRecord(const TCsvEntryIndex::TKey& key, bool folder) {
  const PMFT_RECORD parent = key.Parent;
  PMFT_RECORD r = FStore.NewRecord();
  r->RecNo = FNextRecNo++;
  r->ParentMFTRec = parent;
  r->FileRecFlags = folder ? FRF_FOLDER : 0;
  FStore.SetRecordName(r, key.Name.data(), key.Name.size());
  FStore.AddToFileList(r);
  FEntries.Add(key, FStore.FFileList.size() - 1);
  if (parent) ++Slot(FChildCount, parent->RecNo);
  if (folder) {
    FStore.AddToDirList(r);
    ++FFolders;
  }
  return r;
}

PMFT_RECORD TCsvImporter::FolderNamed(PMFT_RECORD parent, std::string_view component) {
  FName = NameFromBytes(component);
  if (!AcceptableName(FName)) return nullptr;
  const TCsvEntryIndex::TKey key = TCsvEntryIndex::KeyOf(parent, FName);
  if (const PMFT_RECORD found = FEntries.Find(key)) {
    if (found->IsFolder()) return found;
    FFailure = "a folder of the path is listed as a file";
    return nullptr;
  }
  return NewRecord(key, true);  // a placeholder until its own row comes
}

// The folder of a parent path, making the folders that no row has named yet. Rows of
// one folder follow each other, and a depth-first export comes back to the folders it
// left, so the components of the last path are reused as far as they match.
PMFT_RECORD TCsvImporter::ParentFor(std::string_view path) {
  const char d = FDelimiter;
  // An empty component ("a//b", or a delimiter at the end) names no folder.
  if (path.empty() || (path.size() > 1 && path.back() == d)) return nullptr;
  size_t keep = 0, matched = 0;
  for (const TStep& s : FSteps) {
    if (s.End > path.size() || path.compare(matched, s.End - matched, FLastParent, matched,
                                            s.End - matched) != 0)
      break;
    if (s.End < path.size() && s.Next > s.End && path[s.End] != d) break;
    matched = s.End;
    ++keep;
  }
  FSteps.resize(keep);
  FLastParent.assign(path);
  PMFT_RECORD folder = keep ? FSteps.back().Folder : nullptr;
  size_t pos = keep ? FSteps.back().Next : 0;
  if (keep == 0) {
    // The top component: "/" of a Linux path, a drive ("C:") or a server ("\\server").
    size_t end, next;
    if (d == '/' && !path.empty() && path[0] == '/') {
      end = next = 1;
    } else {
      const size_t from = (d == '\\' && path.substr(0, 2) == "\\\\") ? 2 : 0;
      const size_t cut = path.find(d, from);
      end = cut == std::string_view::npos ? path.size() : cut;
      next = end + 1;
    }
    folder = FolderNamed(nullptr, path.substr(0, end));
    if (!folder) return FSteps.clear(), FLastParent.clear(), nullptr;
    FSteps.push_back({end, next, folder});
    pos = next;
  }
  while (pos < path.size()) {
    const size_t cut = path.find(d, pos);
    const size_t end = cut == std::string_view::npos ? path.size() : cut;
    folder = FolderNamed(folder, path.substr(pos, end - pos));
    if (!folder) return FSteps.clear(), FLastParent.clear(), nullptr;
    FSteps.push_back({end, end + 1, folder});
    pos = end + 1;
  }
  return folder;
}

// --- rows ----------------------------------------------------------------------------

// Reads the numbers and times of a row into `v`; false with FFailure set when one of
// them is not what its column holds.
bool TCsvImporter::ReadFields(const TCsvRow& row, TRowValues& v, bool folder) {
  auto field = [&](size_t i) { return i < row.Fields.size() ? row.Fields[i] : std::string_view{}; };
  auto number = [&](size_t i, const char* what, uint64_t max, uint64_t& out) {
    switch (ReadNumber(field(i), max, out)) {
      case TNumber::Ok: return true;
      case TNumber::NotANumber: FFailure = std::string(what) + " is not a number"; return false;
      case TNumber::TooLarge: FFailure = std::string(what) + " is too large"; return false;
    }
    return false;
  };
  auto date = [&](size_t i, const char* what, bool optional, TDateTime& out) {
    const std::string_view text = field(i);
    if (optional && text.empty()) return true;  // stays 0, as without the column
    TDateTime local = 0;
    if (!ReadLocalTime(text, local)) {
      FFailure = std::string(what) + " is not a valid date";
      return false;
    }
    // Before 1601 no zone rules are known: such a time is taken as it is.
    if (!FZone.LocalToUtc(local, out)) out = local;
    return true;
  };

  // Sizes beyond the signed 64-bit range are no real file's, and totals of them would
  // soon overflow.
  constexpr uint64_t kMaxSize = std::numeric_limits<int64_t>::max();
  if (!date(3, "the modified time", false, v.Modified) || !number(1, "size", kMaxSize, v.Size) ||
      !number(2, "allocated size", kMaxSize, v.Alloc) ||
      !number(4, "attribute value", std::numeric_limits<uint32_t>::max(), v.Attrib))
    return false;
  // "04096": a further name of a hard-linked file, whose allocation counts once.
  v.AllocMarked = field(2).size() > 1 && field(2)[0] == '0';
  if (FLastAccessColumn != kNoColumn && !date(FLastAccessColumn, "the last access time", true, v.LastAccess))
    return false;
  if (FCreatedColumn != kNoColumn && !date(FCreatedColumn, "the created time", true, v.Created)) return false;
  if (folder) {
    constexpr uint64_t kMaxCount = std::numeric_limits<int32_t>::max();
    if (!number(5, "file count", kMaxCount, v.Files) || !number(6, "folder count", kMaxCount, v.Dirs))
      return false;
  }
  return true;
}

TCsvImporter::TRowResult TCsvImporter::AddRow(const TCsvRow& row) {
  if (const char* reason = FaultReason(row.Fault)) {
    FFailure = reason;
    return TRowResult::Failed;
  }
  if (row.Fields.empty() || !row.Quoted[0]) return TRowResult::NotARow;
  std::string_view path = row.Fields[0];
  if (FDelimiter == 0) {
    FDelimiter = !path.empty() && path[0] == '/' ? '/' : '\\';
    FStore.SetPathDelimiter(static_cast<char16_t>(FDelimiter));
  }
  const char d = FDelimiter;
  const bool folder = !path.empty() && path.back() == d;
  if (folder && path.size() > 1) path.remove_suffix(1);

  TRowValues v;
  if (!ReadFields(row, v, folder)) return TRowResult::Failed;

  // Parent path and own name.
  std::string_view parentPath, name = path;
  bool hasParent = false;
  const size_t cut = path.rfind(d);
  if (d == '/') {
    if (cut != std::string_view::npos && path != "/") {
      hasParent = true;
      parentPath = path.substr(0, cut == 0 ? 1 : cut);
      name = path.substr(cut + 1);
    }
  } else if (cut != std::string_view::npos && !(path.substr(0, 2) == "\\\\" && cut <= 1)) {
    hasParent = true;
    parentPath = path.substr(0, cut);
    name = path.substr(cut + 1);
  }

  // UTF-8 takes at least a byte for each UTF-16 unit: only long texts need counting.
  if (path.size() > kMaxPathUnits) {
    size_t units = NameFromBytes(path).size();
    if (!folder) {  // less the mark of a file without extension
      const std::u16string exported = NameFromBytes(name);
      units -= exported.size() - CSVNameFromExported(exported).size();
    }
    if (units > kMaxPathUnits) {
      FFailure = "the path is longer than 32767 characters";
      return TRowResult::Failed;
    }
  }

  PMFT_RECORD parent = nullptr;
  if (hasParent && !(parent = ParentFor(parentPath)))
    return FFailure.empty() ? TRowResult::Dropped : TRowResult::Failed;
  FName = NameFromBytes(name);
  if (!folder) FName = std::u16string(CSVNameFromExported(FName));
  // A root's name is a whole drive, server or path; everything else is one name.
  if (parent ? !AcceptableName(FName) : FName.empty()) return TRowResult::Dropped;

  const TCsvEntryIndex::TKey key = TCsvEntryIndex::KeyOf(parent, FName);
  PMFT_RECORD r = FEntries.Find(key);
  if (r) {
    // Only a folder made for the rows below it may have its own row later.
    if (folder != r->IsFolder()) {
      FFailure = "the path is listed as a file and as a folder";
      return TRowResult::Failed;
    }
    if (!folder || Slot(FFolderRow, r->RecNo)) {
      FFailure = "the path is listed twice";
      return TRowResult::Failed;
    }
  } else {
    r = NewRecord(key, folder);
  }
  r->FileSize = v.Size;
  r->AllocSize = v.Alloc;
  r->DoNotCountFlag = v.AllocMarked;
  r->ModifiedDate = v.Modified;
  r->LastAccessDate = v.LastAccess;
  r->CreatedDate = v.Created;
  r->DOSAttrib = static_cast<uint32_t>(v.Attrib);
  if (folder) {
    r->FolderTotals()->SubFoldersNumFiles = static_cast<int32_t>(v.Files);
    r->FolderTotals()->SubFoldersNumDirs = static_cast<int32_t>(v.Dirs);
    Slot(FFolderRow, r->RecNo) = 1;
    ++FFolderRows;
  } else {
    HasFiles = true;
    ++FFileRows;
  }
  return TRowResult::Added;
}

// A line before the first row: a header names the optional columns that follow.
void TCsvImporter::ReadHeader(const TCsvRow& row) {
  if (row.Fields.size() > 1 || (!row.Fields.empty() && !row.Fields[0].empty())) FSawText = true;
  if (row.Fields.size() >= kFixedColumns) FSawHeader = true;
  size_t lastAccess = kNoColumn, created = kNoColumn, capacity = kNoColumn;
  for (size_t i = row.Fields.size(); i-- > 0;) {
    const std::string_view f = row.Fields[i];
    if (EqualsNoCase(f, kCapacityLabel)) capacity = i;
    if (EqualsNoCase(f, kLastAccessLabel)) lastAccess = i;
    if (EqualsNoCase(f, kCreatedLabel)) created = i;
  }
  // The line that names optional columns is the header; other lines change nothing.
  if (lastAccess == kNoColumn && created == kNoColumn && capacity == kNoColumn) return;
  FSawHeader = true;
  FLastAccessColumn = lastAccess;
  FCreatedColumn = created;
  FCapacityColumn = capacity;
}

void TCsvImporter::ReadCapacity(const TCsvRow& row) {
  const size_t i = FCapacityColumn;
  auto field = [&](size_t k) { return k < row.Fields.size() ? row.Fields[k] : std::string_view{}; };
  TDiskSizeInfo& info = FStore.CSVDinfo;
  info.totalspace = NumberOr0(field(i));
  // An export writes 0 for a drive it could not ask: no figures then, rather than a
  // drive of no size.
  info.hastotalandfreespace = info.totalspace != 0;
  uint64_t* const rest[] = {&info.freespace, &info.usedspace, &info.reservedspace};
  for (size_t k = 0; k < 3; ++k) {
    const std::string_view f = field(i + 1 + k);
    if (f.empty()) info.hastotalandfreespace = false;
    *rest[k] = NumberOr0(f);
  }
}

// Why a file gave no folder at all, for a message that has no line to name.
std::string TCsvImporter::WhyNoFolder() const {
  if (FFileRows > 0) return "no folder: every row is a file outside any folder";
  if (FDroppedRows > 0) return "no row could be used: every path was rejected";
  if (FSawHeader) return "no rows below the header";
  if (FSawText) return "not a CSV export: no header line and no rows";
  return "the file is empty";
}

// A Linux export of a folder names it by its whole path ("/home/me/"), which the rows
// turn into a chain of folders "/", "home", "me". The walk that wrote the file had one
// root named "/home/me"; folders that no row named and that only lead to the next one
// are folded back into it, so that the store looks as the scanned one did.
void TCsvImporter::CollapseRootChain() {
  auto& files = FStore.FFileList;
  auto& dirs = FStore.FDirList;
  size_t k = 0;
  while (k + 1 < files.size() && k + 1 < dirs.size()) {
    const PMFT_RECORD top = files[k], next = files[k + 1];
    if (!top->IsFolder() || Slot(FFolderRow, top->RecNo) || Slot(FChildCount, top->RecNo) != 1 ||
        next->ParentMFTRec != top || !next->IsFolder() || dirs[k] != top || dirs[k + 1] != next)
      break;
    ++k;
  }
  if (k == 0) return;
  const PMFT_RECORD root = files[k];
  const std::u16string name = FStore.GetFullPath(root);
  root->ParentMFTRec = nullptr;
  FStore.SetRecordName(root, name);
  for (size_t i = 0; i < k; ++i) FStore.DisposeRecord(files[i]);
  files.erase(files.begin(), files.begin() + static_cast<ptrdiff_t>(k));
  dirs.erase(dirs.begin(), dirs.begin() + static_cast<ptrdiff_t>(k));
  // The store's root is record 5 again, and the number indexes follow the new positions.
  root->RecNo = ROOT_RECNO;
  std::fill(FStore.FFileListIndex.begin(), FStore.FFileListIndex.end(), 0);
  for (size_t i = 0; i < files.size(); ++i)
    if (FStore.FFileListIndex[files[i]->RecNo] == 0)
      FStore.FFileListIndex[files[i]->RecNo] = static_cast<int32_t>(i + 1);
}

void TCsvImporter::Progress(uint64_t bytes, uint64_t total) {
  if (!FStore.OnProgress) return;
  const int percent = static_cast<int>(std::min<uint64_t>(100, bytes * 100 / std::max<uint64_t>(total, 1)));
  FStore.OnProgress(FStore.index, percent, FFileRows, FFolderRows);
}

bool TCsvImporter::Run(TCsvRowReader& reader, uint64_t totalBytes) {
  TCsvRow row;
  int64_t lines = 0;
  while (!FStore.Cancelled() && reader.Next(row)) {
    FFailure.clear();
    const TRowResult result = AddRow(row);
    if (result == TRowResult::Failed) {
      Error = "line " + std::to_string(row.Line) + ": " + FFailure;
      FStore.CancelProcess();
      return false;
    }
    if (result == TRowResult::Dropped) ++FDroppedRows;
    if (!FFirstRowDone) {
      if (result == TRowResult::NotARow) ReadHeader(row);
      if (result == TRowResult::Added) {
        FFirstRowDone = true;
        if (FCapacityColumn != kNoColumn) ReadCapacity(row);
      }
    }
    if (++lines % 500 == 0) Progress(reader.BytesRead(), totalBytes);
  }
  Progress(reader.BytesRead(), totalBytes);
  if (FFolders == 0) {
    Error = "line 0: " + WhyNoFolder();
    return false;
  }
  if (FDelimiter == '/') CollapseRootChain();
  return true;
}

// --- the store's CSV scan --------------------------------------------------------------

bool TNTFS_FILES::ImportCSVFile(const std::u16string& fileName, bool& hasFiles,
                                std::string& error) {
  const TReadOnlyFile file(NameToBytes(fileName));
  const uint64_t size = file.Size();
  uint64_t pos = 0;
  TCsvRowReader reader(
      [&](char* buffer, size_t n) {
        const size_t got = file.ReadAt(pos, buffer, n);
        pos += got;
        return got;
      },
      CSVSeparatorFor(fileName));
  TCsvImporter importer(*this);
  const bool ok = importer.Run(reader, size);
  hasFiles = importer.HasFiles;
  error = importer.Error;
  return ok;
}
