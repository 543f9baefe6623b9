/*
 * Writes the export by walking view nodes depth first with an explicit stack of TFrame entries,
 * while FPath holds the path of each open folder so that a row only appends its own name to
 * FRowPath. WriteFile puts the formatter and output file in members that WriteSubtree,
 * WriteRowsOf, WriteRow and BuildPath use, and clears them when it ends. WriteSubtree sets the
 * store, its cached TStoreInfo and the delimiter for each start node. Filters from SetFilters and
 * capacities from SetDiskSizes are read during WriteFile, so they are set before it.
 */
#include "export/csv_export.h"

#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "engine/csv/csv_format.h"
#include "base/name_codec.h"
#include "platform/output_file.h"
#include "query/filter_parse.h"

namespace {

std::u16string_view NameOf(const TMFT_RECORD& r) {
  return {r.Filename ? r.Filename : u"", r.Filename ? NameLength(r) : 0};
}

const TMFT_RECORD* RootRecordOf(const TNTFS_FILES& store) {
  return store.MFTRoot ? store.MFTRoot : store.DirEntry(ROOT_RECNO);
}

}  // namespace

TCsvExport::TCsvExport(TExportView& view, const TCsvExportOptions& options, const TFormatSettings& fs)
    : FView(view), FOptions(options), FFormat(fs) {}

TCsvExport::~TCsvExport() {
  FreeFilters(FInclude);
  FreeFilters(FExclude);
}

void TCsvExport::SetFilters(std::u16string_view include, std::u16string_view exclude, bool fullPath) {
  // Parsed as the scan's filter is, so that both agree on whole-path matching.
  FWholePath = fullPath;
  ParseFilter(include, FInclude, FWholePath);
  ParseFilter(exclude, FExclude, FWholePath);
  FFiltering = !FInclude.empty() || !FExclude.empty();
}

// The loop stops at the shorter array and skips null stores. FStores is cleared too, since its
// cached entries point into the previous disk sizes.
void TCsvExport::SetDiskSizes(const TNTFS_FILES_ARRAY& m, const std::vector<TDiskSizeInfo>& ds) {
  FDiskSizes.clear();
  FStores.clear();
  for (size_t i = 0; i < m.size() && i < ds.size(); ++i)
    if (m[i]) FDiskSizes[m[i].get()] = &ds[i];
}

// Computed once per store and cached. The returned reference stays valid because unordered_map
// keeps its elements in place on insert. Capacity is attached only when the disk info has total
// and free space.
const TCsvExport::TStoreInfo& TCsvExport::InfoOf(const TNTFS_FILES* store) {
  const auto found = FStores.find(store);
  if (found != FStores.end()) return found->second;
  TStoreInfo info;
  if (const TMFT_RECORD* root = RootRecordOf(*store)) AppendNameBytes(info.Root, store->GetFullPath(root));
  const auto ds = FDiskSizes.find(store);
  if (ds != FDiskSizes.end() && ds->second->hastotalandfreespace) info.Capacity = ds->second;
  return FStores.emplace(store, std::move(info)).first->second;
}

void TCsvExport::WriteFile(const std::string& fileName, const std::vector<TNodeId>& starts) {
  TCsvRowFormat format(FOptions, CSVSeparatorFor(NameFromBytes(fileName)), FFormat);
  TOutputFile file(fileName);
  // The row writers reach the file and formatter through these members. TReset also drops FStore
  // and FStoreInfo, so nothing points at a finished file's state.
  FFormatter = &format;
  FFile = &file;
  // The file and the formatter live only for this call, also when it throws.
  struct TReset {
    TCsvExport& e;
    ~TReset() {
      e.FFormatter = nullptr;
      e.FFile = nullptr;
      e.FStore = nullptr;
      e.FStoreInfo = nullptr;
    }
  } reset{*this};

  FLine.assign("\xEF\xBB\xBF");
  format.AppendHeader(FLine);
  file.Write(FLine);
  for (TNodeId start : starts) {
    // FRows is not reset here, so the limit counts rows across start nodes and across the files of
    // a run.
    if (LimitReached()) break;
    WriteSubtree(start);
  }
  file.Commit();
}

bool TCsvExport::Passes(const TMFT_RECORD* r) {
  TLazyFullPath path(r, FStore->PathDelimiter(), &FPathCache);
  // Include is matched first; exclude is tried only for rows that passed it, and only when it has
  // terms.
  if (!MatchFilters(FInclude, FWholePath, true, path)) return false;
  return FExclude.empty() || !MatchFilters(FExclude, FWholePath, true, path);
}

// Rows of one folder follow each other, so the path of the folder being walked is kept
// and each row only adds its own name; a record whose parent is not that folder (a start
// node, a row of another view) gets its path from its chain of parents.
void TCsvExport::BuildPath(const TMFT_RECORD* r, const TFrame* parent) {
  FRowPath.clear();
  if (!r->ParentMFTRec) {
    AppendNameBytes(FRowPath, FStore->GetFullPath(r));
    return;
  }
  // The parent frame's range already ends with a delimiter, so only the name follows: range
  // "/data/" and name "a.txt" give "/data/a.txt".
  if (parent && parent->Folder == r->ParentMFTRec) {
    FRowPath.append(FPath, parent->PathStart, parent->PathEnd - parent->PathStart);
  } else {
    AppendNameBytes(FRowPath, FStore->GetFullPath(r->ParentMFTRec));
    if (FRowPath.empty() || FRowPath.back() != FDelimiter) FRowPath += FDelimiter;
  }
  AppendNameBytes(FRowPath, NameOf(*r));
}

void TCsvExport::WriteRow(TNodeId n) {
  if (LimitReached()) return;
  const TreeNodeData& d = FView.Data(n);
  const TMFT_RECORD* r = d.Record;
  if (!(r->IsFolder() ? FOptions.ExportFolders : FOptions.ExportFiles)) return;
  if (FFiltering && !Passes(r)) return;
  TCsvRowSource row;
  row.Record = r;
  row.ParentRecord = d.ParentRecord;
  row.Path = FRowPath;
  row.Root = FStoreInfo->Root;
  row.Delimiter = FDelimiter;
  // Capacity figures belong on the row of a source's root.
  if (!r->ParentMFTRec && !d.IsFileNode) {
    row.SourceRoot = true;
    row.Capacity = FStoreInfo->Capacity;
  }
  FLine.clear();
  FFormatter->AppendRow(FLine, row);
  FFile->Write(FLine);
  ++FRows;
}

void TCsvExport::WriteRowsOf(TNodeId n, const TFrame* parent) {
  if (!FView.Data(n).IsFileNode) {
    WriteRow(n);
    return;
  }
  // A file-group node is no record of its own: its files stand in its place.
  const uint32_t count = FView.ChildCount(n);
  for (uint32_t i = 0; i < count && !LimitReached(); ++i) {
    const TNodeId f = FView.Child(n, i);
    // visit builds no path for a file-group node, so each file's path is built here from its own
    // record. Children without a record are skipped.
    if (!FView.Data(f).Record) continue;
    BuildPath(FView.Data(f).Record, parent);
    WriteRow(f);
  }
}

// The depth walk, without recursion: folders may nest far deeper than the stack allows.
void TCsvExport::WriteSubtree(TNodeId start) {
  FStore = FView.StoreOf(start);
  if (!FStore) return;
  FStoreInfo = &InfoOf(FStore);
  FDelimiter = static_cast<char>(FStore->PathDelimiter());
  FPathCache = {};
  FStack.clear();
  FPath.clear();
  const int maxDepth = FOptions.ExportMaxDepth;

  auto visit = [&](TNodeId n, int depth, const TFrame* parent) {
    // Depth 0 is the start node, and a maxDepth of 0 or less means no limit. With maxDepth 2, rows
    // are written down to depth 2 and a folder at depth 2 is not opened.
    if (maxDepth > 0 && depth > maxDepth) return;
    const TreeNodeData& d = FView.Data(n);
    const TMFT_RECORD* r = d.Record;
    if (!r) return;
    if (!d.IsFileNode) BuildPath(r, parent);
    WriteRowsOf(n, parent);
    // Only a real folder gets a frame; a file, a file-group node or a reached limit ends here.
    if (LimitReached() || d.IsFileNode || !r->IsFolder()) return;
    if (maxDepth > 0 && depth >= maxDepth) return;  // its children would all be too deep
    // The folder's path and a delimiter, for its children's rows: an extension of the
    // parent's when the row was built from it.
    TFrame f{n, 0, FView.ChildCount(n), depth, r, 0, 0};
    // FPath works as a stack: the new frame's text is written from the end of the parent's range,
    // over whatever an earlier sibling left there.
    const size_t base = parent ? parent->PathEnd : 0;
    const size_t parentLength = parent ? parent->PathEnd - parent->PathStart : 0;
    const bool extends = parent && r->ParentMFTRec == parent->Folder;
    FPath.resize(base);
    // A row built from the parent frame starts with the parent's path, so only the rest is copied
    // and the range keeps the parent's start: parent "/a/" at [0,3) and row path "/a/b" give
    // "/a/b/" at [0,5).
    if (extends) {
      f.PathStart = parent->PathStart;
      FPath.append(FRowPath, parentLength);
    } else {
      f.PathStart = base;
      FPath += FRowPath;
    }
    if (FPath.size() == f.PathStart || FPath.back() != FDelimiter) FPath += FDelimiter;
    f.PathEnd = FPath.size();
    FStack.push_back(f);  // `parent` may point into FStack: not used after this
  };

  visit(start, 0, nullptr);
  while (!FStack.empty() && !LimitReached()) {
    TFrame& top = FStack.back();
    if (top.Next >= top.Count) {
      FStack.pop_back();
      continue;
    }
    // Next is advanced before visit, because visit's push may reallocate FStack and leave top
    // dangling.
    const TNodeId child = FView.Child(top.Node, top.Next++);
    visit(child, top.Depth + 1, &top);
  }
}

std::vector<TNodeId> ExportSelectionList(TExportView& view, const std::vector<TNodeId>& selected) {
  const std::unordered_set<TNodeId> chosen(selected.begin(), selected.end());
  std::unordered_set<TNodeId> listed;
  std::vector<TNodeId> out;
  auto add = [&](TNodeId n) {
    const TMFT_RECORD* r = view.Data(n).Record;
    if (r && !r->Deleted && listed.insert(n).second) out.push_back(n);
  };
  for (TNodeId n : selected) {
    if (n == kInvisibleRoot || n == kNoNode) continue;
    bool below = false;
    // A node is skipped when any ancestor up to the invisible root is selected, because that
    // ancestor's subtree already writes it.
    for (TNodeId a = view.Parent(n); a != kInvisibleRoot && a != kNoNode && !below; a = view.Parent(a))
      below = chosen.count(a) > 0;
    if (below) continue;
    if (!view.Data(n).IsFileNode) {
      add(n);
      continue;
    }
    const uint32_t count = view.ChildCount(n);
    for (uint32_t i = 0; i < count; ++i) add(view.Child(n, i));
  }
  return out;
}

// Example: "/out/list.csv" with k = 2 gives "/out/list_2.csv"; a name without an extension just
// gets "_2".
std::string NumberedExportName(const std::string& fileName, size_t k) {
  if (k == 0) return fileName;
  const std::filesystem::path p(fileName);
  std::filesystem::path numbered = p.parent_path();
  numbered /= p.stem().string() + "_" + std::to_string(k) + p.extension().string();
  return numbered.string();
}

std::vector<std::string> RunCsvExport(TCsvExport& exporter, TExportView& view,
                                      const std::vector<TNodeId>& selection, const std::string& fileName,
                                      bool filePerTopLevelNode) {
  std::vector<std::string> written;
  const uint32_t tops = view.ChildCount(kInvisibleRoot);
  // One file is written when there is a selection, when per-node files are off, or when the view
  // has no top-level node. In that last case starts stays empty and the file holds only the
  // header.
  if (!selection.empty() || !filePerTopLevelNode || tops == 0) {
    std::vector<TNodeId> starts = selection;
    if (starts.empty())
      for (uint32_t i = 0; i < tops; ++i) starts.push_back(view.Child(kInvisibleRoot, i));
    exporter.WriteFile(fileName, starts);
    written.push_back(fileName);
    return written;
  }
  for (uint32_t i = 0; i < tops; ++i) {
    const std::string name = NumberedExportName(fileName, i);
    exporter.WriteFile(name, {view.Child(kInvisibleRoot, i)});
    written.push_back(name);
  }
  return written;
}

std::string DefaultExportFileName(const std::string& folder, const std::string& extension, const std::tm& now) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  std::filesystem::path p(folder);
  p /= "Quorvel_" + std::string(stamp) + extension;
  return p.string();
}
