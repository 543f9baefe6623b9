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

// A plain unsigned decimal number; anything else (empty, signs, blanks, overflow) is 0.
uint64_t ReadNumber(std::string_view s, uint64_t max = std::numeric_limits<uint64_t>::max()) {
  if (s.empty()) return 0;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (v > (max - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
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

}  // namespace

size_t TCsvImporter::TFolderKeyHash::operator()(const TFolderKey& k) const {
  return std::hash<std::u16string_view>()(k.Name) ^
         (std::hash<const void*>()(k.Parent) * 0x9E3779B97F4A7C15ull);
}

TCsvImporter::TCsvImporter(TNTFS_FILES& store) : FStore(store) {}

// --- records and folders -------------------------------------------------------------

PMFT_RECORD TCsvImporter::NewRecord(PMFT_RECORD parent, const std::u16string& name, bool folder) {
  PMFT_RECORD r = FStore.NewRecord();
  r->RecNo = FNextRecNo++;
  r->ParentMFTRec = parent;
  r->FileRecFlags = folder ? FRF_FOLDER : 0;
  FStore.SetRecordName(r, name);
  FStore.AddToFileList(r);
  if (parent) ++Slot(FChildCount, parent->RecNo);
  if (folder) {
    FStore.AddToDirList(r);
    FFolders.emplace(TFolderKey{parent, {r->Filename, name.size()}}, r);
  }
  return r;
}

PMFT_RECORD TCsvImporter::FolderNamed(PMFT_RECORD parent, std::string_view component) {
  FName = NameFromBytes(component);
  if (!AcceptableName(FName)) return nullptr;
  const auto it = FFolders.find(TFolderKey{parent, FName});
  if (it != FFolders.end()) return it->second;
  return NewRecord(parent, FName, true);  // a placeholder until its own row comes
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

TCsvImporter::TRowResult TCsvImporter::AddRow(const TCsvRow& row) {
  if (row.Malformed || row.Fields.empty() || !row.Quoted[0]) return TRowResult::NotARow;
  std::string_view path = row.Fields[0];
  if (FDelimiter == 0) {
    FDelimiter = !path.empty() && path[0] == '/' ? '/' : '\\';
    FStore.SetPathDelimiter(static_cast<char16_t>(FDelimiter));
  }
  auto field = [&](size_t i) { return i < row.Fields.size() ? row.Fields[i] : std::string_view{}; };

  TDateTime local = 0, modified = 0;
  if (!ReadLocalTime(field(3), local)) return TRowResult::BadDate;
  // Before 1601 no zone rules are known: such a time is taken as it is.
  if (!FZone.LocalToUtc(local, modified)) modified = local;

  const char d = FDelimiter;
  const bool folder = !path.empty() && path.back() == d;
  if (folder && path.size() > 1) path.remove_suffix(1);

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

  PMFT_RECORD parent = nullptr;
  if (hasParent && !(parent = ParentFor(parentPath))) return TRowResult::Dropped;
  FName = NameFromBytes(name);
  if (!folder) FName = std::u16string(CSVNameFromExported(FName));
  // A root's name is a whole drive, server or path; everything else is one name.
  if (parent ? !AcceptableName(FName) : FName.empty() || FName.size() > 32767)
    return TRowResult::Dropped;

  PMFT_RECORD r = nullptr;
  if (folder) {
    const auto it = FFolders.find(TFolderKey{parent, FName});
    if (it != FFolders.end()) r = it->second;  // a placeholder made for an earlier row
  }
  if (!r) r = NewRecord(parent, FName, folder);
  r->FileSize = ReadNumber(field(1));
  const std::string_view alloc = field(2);
  r->AllocSize = ReadNumber(alloc);
  // "04096": a further name of a hard-linked file, whose allocation counts once.
  r->DoNotCountFlag = alloc.size() > 1 && alloc[0] == '0';
  r->ModifiedDate = modified;
  r->DOSAttrib = static_cast<uint32_t>(ReadNumber(field(4), std::numeric_limits<uint32_t>::max()));
  if (folder) {
    constexpr uint64_t kMaxCount = std::numeric_limits<int32_t>::max();
    r->SubFoldersNumFiles = static_cast<int32_t>(ReadNumber(field(5), kMaxCount));
    r->SubFoldersNumDirs = static_cast<int32_t>(ReadNumber(field(6), kMaxCount));
    Slot(FFolderRow, r->RecNo) = 1;
    ++FFolderRows;
  } else {
    HasFiles = true;
    ++FFileRows;
  }
  return TRowResult::Added;
}

void TCsvImporter::ReadCapacity(const TCsvRow& row) {
  size_t i = 0;
  while (i < FCapacityHeader.size() && !EqualsNoCase(FCapacityHeader[i], kCapacityLabel)) ++i;
  if (i == FCapacityHeader.size()) return;
  auto field = [&](size_t k) { return k < row.Fields.size() ? row.Fields[k] : std::string_view{}; };
  TDiskSizeInfo& info = FStore.CSVDinfo;
  info.totalspace = ReadNumber(field(i));
  info.hastotalandfreespace = true;
  uint64_t* const rest[] = {&info.freespace, &info.usedspace, &info.reservedspace};
  for (size_t k = 0; k < 3; ++k) {
    const std::string_view f = field(i + 1 + k);
    if (f.empty()) info.hastotalandfreespace = false;
    *rest[k] = ReadNumber(f);
  }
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
  std::fill(FStore.FDirListIndex.begin(), FStore.FDirListIndex.end(), 0);
  for (size_t i = 0; i < files.size(); ++i)
    if (FStore.FFileListIndex[files[i]->RecNo] == 0)
      FStore.FFileListIndex[files[i]->RecNo] = static_cast<int32_t>(i + 1);
  for (size_t i = 0; i < dirs.size(); ++i)
    if (FStore.FDirListIndex[dirs[i]->RecNo] == 0)
      FStore.FDirListIndex[dirs[i]->RecNo] = static_cast<int32_t>(i + 1);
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
    const TRowResult result = AddRow(row);
    if (result == TRowResult::BadDate) {
      ErrorLine = row.Line;
      FStore.CancelProcess();
      return false;
    }
    if (!FFirstRowDone) {
      if (result == TRowResult::NotARow && !row.Malformed &&
          std::any_of(row.Fields.begin(), row.Fields.end(),
                      [](std::string_view f) { return EqualsNoCase(f, kCapacityLabel); }))
        FCapacityHeader.assign(row.Fields.begin(), row.Fields.end());
      if (result == TRowResult::Added) {
        FFirstRowDone = true;
        if (!FCapacityHeader.empty()) ReadCapacity(row);
      }
    }
    if (++lines % 500 == 0) Progress(reader.BytesRead(), totalBytes);
  }
  Progress(reader.BytesRead(), totalBytes);
  if (FFolders.empty()) return false;
  if (FDelimiter == '/') CollapseRootChain();
  return true;
}

// --- the store's CSV scan --------------------------------------------------------------

bool TNTFS_FILES::ImportCSVFile(const std::u16string& fileName, bool& hasFiles,
                                int64_t& errorLine) {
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
  errorLine = importer.ErrorLine;
  return ok;
}
