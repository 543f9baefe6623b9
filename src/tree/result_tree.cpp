#include "tree/result_tree.h"

#include <algorithm>

#include "base/fold_table.h"

struct TResultTree::TNode {
  TreeNodeData Data;
  TNodeId Parent;
  TNodeId FirstChild;  // kNoNode until the children are made
  uint32_t ChildCount;
  uint32_t Row;
};
static_assert(sizeof(TreeNodeData) + 16 == 64, "a tree node is meant to take 64 bytes");

namespace {

// A file group reports the figures of its folder's own files, below and in itself.
void SetFileGroupTotals(TFolderTotals& t, const TMFT_RECORD& folder) {
  t.ThisFolderNumFiles = t.SubFoldersNumFiles = folder.ThisFolderNumFiles();
  t.ThisFolderNumDirs = t.SubFoldersNumDirs = folder.ThisFolderNumDirs();
  t.ThisFolderTotSize = t.SubFoldersTotSize = folder.ThisFolderTotSize();
  t.ThisFolderTotSizeAlloc = t.SubFoldersTotSizeAlloc = folder.ThisFolderTotSizeAlloc();
  t.Children = TChildList{nullptr, 0};
}

template <typename T>
int Ascending(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::u16string_view NameOf(const TMFT_RECORD& r) {
  return {r.Filename ? r.Filename : u"", r.Filename ? NameLength(r) : 0};
}

// A sibling as the sort compares it: what vstCompareNodes reads, gathered once, so that
// the sort itself compares numbers held side by side instead of following each node to
// its record and name many times over.
template <typename T>
struct TSortEntry {
  T Value;  // the column's value; 0 for the name column
  TNameSortKey Key;
  const char16_t* Name;
  uint32_t Position;  // in the list before this sort
  bool NoRecord;
  bool FileNode;
};

// Signed integers as unsigned 64-bit numbers in the same order.
uint64_t Ordered(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }

// vstCompareNodes on gathered entries: the same answer for every pair.
template <typename T>
int CompareEntries(const TSortEntry<T>& a, const TSortEntry<T>& b, bool byName) {
  if (a.NoRecord || b.NoRecord) return !a.NoRecord ? -1 : (!b.NoRecord ? 1 : 0);
  if (byName && a.FileNode != b.FileNode) return a.FileNode ? 1 : -1;
  if (const int c = Ascending(a.Value, b.Value)) return c;
  if (a.Key != b.Key) return a.Key < b.Key ? -1 : 1;
  return CompareNames(a.Name, b.Name);
}

}  // namespace

TTreeSort TreeSortForSortBy(int sortby) {
  switch (sortby) {
    case 1: return {tcSize, true};
    case 2: return {tcAllocated, true};
    case 3: return {tcModified, true};
    default: return {tcFolder, false};
  }
}

TTreeSort TreeSortAfterHeaderClick(TTreeSort current, int column) {
  if (column < 0 || column >= kTreeColumnCount) return current;
  if (column == current.Column) return {column, !current.Descending};
  return {column, !(column == tcFolder || column == tcAttributes)};
}

TResultTree::TResultTree() { Clear(); }
TResultTree::~TResultTree() = default;

// --- storage -----------------------------------------------------------------------

TResultTree::TNode& TResultTree::At(TNodeId n) {
  return FChunks[n >> kChunkBits][n & (kChunkSize - 1)];
}
const TResultTree::TNode& TResultTree::At(TNodeId n) const {
  return FChunks[n >> kChunkBits][n & (kChunkSize - 1)];
}
TNodeId& TResultTree::OrderAt(TNodeId slot) {
  return FOrderChunks[slot >> kChunkBits][slot & (kChunkSize - 1)];
}

TNodeId TResultTree::NewNodes(uint32_t count) {
  const TNodeId first = static_cast<TNodeId>(FCount);
  FCount += count;
  while (FChunks.size() * kChunkSize < FCount) {
    // Value-initialised: every node starts zeroed.
    FChunks.push_back(std::make_unique<TNode[]>(kChunkSize));
    FOrderChunks.push_back(std::make_unique<TNodeId[]>(kChunkSize));
  }
  for (uint32_t i = 0; i < count; ++i) {
    At(first + i).FirstChild = kNoNode;
    OrderAt(first + i) = first + i;
  }
  return first;
}

void TResultTree::Clear() {
  FChunks.clear();
  FOrderChunks.clear();
  FCount = 0;
  FTopStores.clear();
  FFileNodes.clear();
  FFileNodesTree.clear();
  NewNodes(1);  // the invisible root, with no children yet
  At(kInvisibleRoot).Parent = kNoNode;
  At(kInvisibleRoot).FirstChild = 1;
}

// --- loading -------------------------------------------------------------------------

bool TResultTree::LoadTree(const TNTFS_FILES_ARRAY& m) {
  Clear();
  bool ok = true;
  std::vector<std::pair<const TNTFS_FILES*, PMFT_RECORD>> roots;
  for (const auto& store : m) {
    if (!store) continue;
    PMFT_RECORD root = store->MFTRoot;
    if (!root) root = store->DirEntry(ROOT_RECNO);
    if (!root) {
      ok = false;
      break;
    }
    if (!root->Filtered) roots.emplace_back(store.get(), root);
  }
  const uint32_t k = static_cast<uint32_t>(roots.size());
  const TNodeId first = NewNodes(k);
  for (uint32_t i = 0; i < k; ++i) {
    TNode& node = At(first + i);
    node.Parent = kInvisibleRoot;
    node.Data.Level = 1;
    node.Data.ModifiedDate = roots[i].second->ModifiedDate;
    node.Data.ParentRecord = roots[i].second->ParentMFTRec;
    node.Data.Record = roots[i].second;
    FTopStores.push_back(roots[i].first);
  }
  At(kInvisibleRoot).FirstChild = first;
  At(kInvisibleRoot).ChildCount = k;
  SortChildren(kInvisibleRoot);
  if (m.size() == 1 && k == 1) MakeChildren(first);
  return ok;
}

// The children of record node n, folders first and then the files (or their group),
// each in Children order; then sorted. Filtered records are left out.
void TResultTree::MakeChildren(TNodeId n) {
  if (At(n).FirstChild != kNoNode) return;
  const PMFT_RECORD r = At(n).Data.Record;
  const int32_t level = At(n).Data.Level;
  uint32_t folders = 0, files = 0;
  if (r)
    for (PMFT_RECORD c : r->Children()) {
      if (!c || c->Filtered) continue;
      ++(c->IsFolder() ? folders : files);
    }
  // Group by the files the node will show: a folders-only filter leaves files counted
  // in ThisFolderNumFiles but hidden, and a group of nothing would only mislead.
  const bool group = FileNodesEnabled && FileNodeMinGroupSize > 0 &&
                     files >= static_cast<uint32_t>(FileNodeMinGroupSize);
  const uint32_t count = folders + (group ? 1 : files);
  const TNodeId first = NewNodes(count);
  At(n).FirstChild = first;
  At(n).ChildCount = count;

  TNodeId next = first;
  auto place = [&](TNodeId id, TNodeId parent, PMFT_RECORD rec, int32_t lvl) {
    TNode& c = At(id);
    c.Parent = parent;
    c.Data.Level = lvl;
    c.Data.ModifiedDate = rec->ModifiedDate;
    c.Data.ParentRecord = rec->ParentMFTRec;
    c.Data.Record = rec;
  };
  if (r)
    for (PMFT_RECORD c : r->Children())
      if (c && !c->Filtered && c->IsFolder()) place(next++, n, c, level + 1);

  if (group) {
    const TNodeId g = next++;
    TFileGroupRecord& group = FFileNodes.emplace_back(TFileGroupRecord{*r, {}});
    TMFT_RECORD& copy = group.Record;
    copy.AttachTotals(&group.Totals);
    copy.FileRecFlags = 0;  // the group counts as a file
    SetFileGroupTotals(group.Totals, *r);
    copy.Deleted = false;
    copy.SetDupFiles(nullptr);  // the group is no member of the folder's duplicate group
    TNode& gn = At(g);
    gn.Parent = n;
    gn.Data.IsFileNode = 1;
    gn.Data.Level = level;
    gn.Data.ParentRecord = r;
    gn.Data.Record = &copy;
    gn.Data.ModifiedDate = 0;
    FFileNodesTree.push_back(g);

    const TNodeId firstFile = NewNodes(files);
    TNodeId f = firstFile;
    TDateTime newest = 0;
    for (PMFT_RECORD c : r->Children())
      if (c && !c->Filtered && !c->IsFolder()) {
        place(f++, g, c, level + 2);
        newest = std::max(newest, c->ModifiedDate);
      }
    TNode& gn2 = At(g);  // NewNodes may have added a chunk; the node itself never moves
    gn2.FirstChild = firstFile;
    gn2.ChildCount = files;
    gn2.Data.ModifiedDate = newest;
    SortChildren(g);
  } else if (r) {
    for (PMFT_RECORD c : r->Children())
      if (c && !c->Filtered && !c->IsFolder()) place(next++, n, c, level + 1);
  }
  SortChildren(n);
}

void TResultTree::MakeAllChildren() {
  // New nodes always get higher ids, so one pass over the ids reaches every node.
  for (TNodeId id = 0; id < FCount; ++id) MakeChildren(id);
}

namespace {
// Enough children to cover what a walk reads first, few enough not to flood the cache.
constexpr uint32_t kPrefetchChildren = 32;
}  // namespace

void TResultTree::PrefetchChildNodes(TNodeId n) const {
  if (!ValidId(n)) return;
  const TNode& node = At(n);
  if (node.FirstChild == kNoNode) return;
  // A node's children are made together: one block of nodes and one of order slots.
  const uint32_t count = std::min(node.ChildCount, kPrefetchChildren);
  for (uint32_t i = 0; i < count; ++i) __builtin_prefetch(&At(node.FirstChild + i));
  __builtin_prefetch(&FOrderChunks[node.FirstChild >> kChunkBits][node.FirstChild & (kChunkSize - 1)]);
}

void TResultTree::PrefetchChildRecords(TNodeId n) const {
  if (!ValidId(n)) return;
  const TNode& node = At(n);
  if (node.FirstChild == kNoNode) return;
  const uint32_t count = std::min(node.ChildCount, kPrefetchChildren);
  for (uint32_t i = 0; i < count; ++i)
    if (const TMFT_RECORD* r = At(node.FirstChild + i).Data.Record) {
      __builtin_prefetch(&r->Filename);
      __builtin_prefetch(&r->Totals);
      __builtin_prefetch(&r->FileRecFlags);
    }
}

// --- structure -------------------------------------------------------------------------

uint32_t TResultTree::ChildCount(TNodeId n) {
  MakeChildren(n);
  return At(n).ChildCount;
}

TNodeId TResultTree::Child(TNodeId n, uint32_t row) {
  MakeChildren(n);
  const TNode& node = At(n);
  return row < node.ChildCount ? OrderAt(node.FirstChild + row) : kNoNode;
}

bool TResultTree::ChildrenMade(TNodeId n) const { return At(n).FirstChild != kNoNode; }

bool TResultTree::HasChildren(TNodeId n) const {
  const TNode& node = At(n);
  if (node.FirstChild != kNoNode) return node.ChildCount > 0;
  if (const PMFT_RECORD r = node.Data.Record)
    for (PMFT_RECORD c : r->Children())
      if (c && !c->Filtered) return true;
  return false;
}

TNodeId TResultTree::Parent(TNodeId n) const { return At(n).Parent; }
uint32_t TResultTree::Row(TNodeId n) const { return At(n).Row; }
TreeNodeData& TResultTree::Data(TNodeId n) { return At(n).Data; }
const TreeNodeData& TResultTree::Data(TNodeId n) const { return At(n).Data; }

const TNTFS_FILES* TResultTree::StoreOf(TNodeId n) const {
  if (n == kInvisibleRoot || !ValidId(n)) return nullptr;
  while (At(n).Parent != kInvisibleRoot) n = At(n).Parent;
  return FTopStores[n - 1];
}

TNodeId TResultTree::RootNodeOf(const TNTFS_FILES* store) const {
  for (size_t i = 0; i < FTopStores.size(); ++i)
    if (FTopStores[i] == store) return static_cast<TNodeId>(i + 1);
  return kNoNode;
}

std::u16string TResultTree::FullPath(TNodeId n) const {
  const TNTFS_FILES* store = StoreOf(n);
  return store ? store->GetFullPath(At(n).Data.Record) : std::u16string{};
}

// --- order -----------------------------------------------------------------------------

int TResultTree::vstCompareNodes(TNodeId a, TNodeId b, int column) const {
  const TreeNodeData& da = At(a).Data;
  const TreeNodeData& db = At(b).Data;
  const TMFT_RECORD* ra = da.Record;
  const TMFT_RECORD* rb = db.Record;
  if (!ra || !rb) return ra ? -1 : (rb ? 1 : 0);
  int c = 0;
  switch (column) {
    case tcFolder:
      if (da.IsFileNode != db.IsFileNode) return da.IsFileNode ? 1 : -1;
      break;
    case tcPercentOfParent:
    case tcAllocated: c = Ascending(ra->SubFoldersTotSizeAlloc(), rb->SubFoldersTotSizeAlloc()); break;
    case tcSize: c = Ascending(ra->SubFoldersTotSize(), rb->SubFoldersTotSize()); break;
    case tcFiles: c = Ascending(ra->SubFoldersNumFiles(), rb->SubFoldersNumFiles()); break;
    case tcModified:
      c = Ascending(da.IsFileNode ? da.ModifiedDate : ra->ModifiedDate,
                    db.IsFileNode ? db.ModifiedDate : rb->ModifiedDate);
      break;
    case tcAttributes: c = Ascending(ra->DOSAttrib, rb->DOSAttrib); break;
    case tcFolders: c = Ascending(ra->SubFoldersNumDirs(), rb->SubFoldersNumDirs()); break;
    case tcItems:
      c = Ascending(int64_t{ra->SubFoldersNumFiles()} + ra->SubFoldersNumDirs(),
                    int64_t{rb->SubFoldersNumFiles()} + rb->SubFoldersNumDirs());
      break;
    default: break;
  }
  return c ? c : CompareNames(ra->Filename, rb->Filename);
}

template <typename T, typename ValueOf>
void TResultTree::SortIds(std::vector<TNodeId>& ids, ValueOf valueOf) const {
  // Siblings lie anywhere in memory: the nodes are asked for first, then their records,
  // then the names, so that the cache misses overlap.
  for (TNodeId id : ids) __builtin_prefetch(&At(id).Data);
  for (TNodeId id : ids)
    if (const TMFT_RECORD* r = At(id).Data.Record) {
      __builtin_prefetch(&r->Filename);
      __builtin_prefetch(&r->Totals);
    }
  for (TNodeId id : ids)
    if (const TMFT_RECORD* r = At(id).Data.Record) __builtin_prefetch(r->Filename);
  std::vector<TSortEntry<T>> entries;
  entries.reserve(ids.size());
  const TFoldTable& fold = ProcessFoldTable();
  for (uint32_t i = 0; i < ids.size(); ++i) {
    const TreeNodeData& d = At(ids[i]).Data;
    const TMFT_RECORD* r = d.Record;
    entries.push_back({r ? valueOf(d, *r) : T{}, r ? fold.NameKey(r->Filename) : TNameSortKey{}, r ? r->Filename : nullptr,
                       i, r == nullptr, d.IsFileNode != 0});
  }
  const bool byName = FSort.Column == tcFolder, descending = FSort.Descending;
  // Stable, so that entries comparing equal keep their order (folders before files).
  // Descending reverses the whole comparison, the name tie-break included.
  std::stable_sort(entries.begin(), entries.end(), [byName, descending](const auto& a, const auto& b) {
    const int c = CompareEntries(a, b, byName);
    return descending ? c > 0 : c < 0;
  });
  std::vector<TNodeId> sorted(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) sorted[i] = ids[entries[i].Position];
  ids = std::move(sorted);
}

void TResultTree::SortChildren(TNodeId n) {
  const TNode& node = At(n);
  if (node.FirstChild == kNoNode || node.ChildCount == 0) return;
  const TNodeId first = node.FirstChild;
  const uint32_t count = node.ChildCount;
  if (count > 1) {
    // The order slots of one child list may span two chunks, so sort a copy.
    std::vector<TNodeId> ids(count);
    for (uint32_t i = 0; i < count; ++i) ids[i] = OrderAt(first + i);
    using TData = const TreeNodeData&;
    using TRecord = const TMFT_RECORD&;
    switch (FSort.Column) {
      case tcPercentOfParent:
      case tcAllocated: SortIds<uint64_t>(ids, [](TData, TRecord r) { return r.SubFoldersTotSizeAlloc(); }); break;
      case tcSize: SortIds<uint64_t>(ids, [](TData, TRecord r) { return r.SubFoldersTotSize(); }); break;
      case tcFiles: SortIds<uint64_t>(ids, [](TData, TRecord r) { return Ordered(int64_t{r.SubFoldersNumFiles()}); }); break;
      case tcModified:
        SortIds<double>(ids, [](TData d, TRecord r) { return d.IsFileNode ? d.ModifiedDate : r.ModifiedDate; });
        break;
      case tcAttributes: SortIds<uint64_t>(ids, [](TData, TRecord r) { return uint64_t{r.DOSAttrib}; }); break;
      case tcFolders: SortIds<uint64_t>(ids, [](TData, TRecord r) { return Ordered(int64_t{r.SubFoldersNumDirs()}); }); break;
      case tcItems:
        SortIds<uint64_t>(ids, [](TData, TRecord r) {
          return Ordered(int64_t{r.SubFoldersNumFiles()} + r.SubFoldersNumDirs());
        });
        break;
      default: SortIds<uint64_t>(ids, [](TData, TRecord) { return uint64_t{0}; }); break;
    }
    for (uint32_t i = 0; i < count; ++i) OrderAt(first + i) = ids[i];
  }
  for (uint32_t i = 0; i < count; ++i) At(OrderAt(first + i)).Row = i;
}

void TResultTree::SetSort(TTreeSort sort) {
  FSort = sort;
  for (TNodeId id = 0; id < FCount; ++id) SortChildren(id);
}

// --- lookup and changes ----------------------------------------------------------------

TNodeId TResultTree::FindBelow(TNodeId start, std::u16string_view path, char16_t delimiter) {
  TNodeId cur = start;
  for (;;) {
    const size_t cut = path.find(delimiter);
    const std::u16string_view head = path.substr(0, cut);
    const std::u16string_view tail =
        cut == std::u16string_view::npos ? std::u16string_view{} : path.substr(cut + 1);
    TNodeId match = kNoNode;
    const uint32_t count = ChildCount(cur);
    for (uint32_t row = 0; row < count && match == kNoNode; ++row) {
      const TNodeId c = Child(cur, row);
      if (!Data(c).IsFileNode) {
        if (NameOf(*Data(c).Record) == head) match = c;
      } else if (tail.empty()) {
        // Files in a group are found by their own names.
        const uint32_t inGroup = ChildCount(c);
        for (uint32_t i = 0; i < inGroup && match == kNoNode; ++i) {
          const TNodeId f = Child(c, i);
          if (NameOf(*Data(f).Record) == head) match = f;
        }
      }
    }
    if (match == kNoNode || tail.empty()) return match;
    cur = match;
    path = tail;
  }
}

TNodeId TResultTree::FindNodeByPath(TNodeId start, std::u16string_view path) {
  if (!ValidId(start)) return kNoNode;
  if (start != kInvisibleRoot) return FindBelow(start, path, StoreOf(start)->PathDelimiter());
  const uint32_t tops = ChildCount(kInvisibleRoot);
  for (uint32_t row = 0; row < tops; ++row) {
    const TNodeId top = Child(kInvisibleRoot, row);
    const TNTFS_FILES* store = StoreOf(top);
    const char16_t d = store->PathDelimiter();
    // The root's path is one component even when it holds the delimiter ("/home/me",
    // "/", "C:\").
    const std::u16string rootPath = store->GetFullPath(Data(top).Record);
    if (path == rootPath || path == NameOf(*Data(top).Record)) return top;
    if (rootPath.empty() || path.substr(0, rootPath.size()) != rootPath) continue;
    std::u16string_view rest = path.substr(rootPath.size());
    if (rootPath.back() != d) {
      if (rest.front() != d) continue;
      rest.remove_prefix(1);
    }
    if (rest.empty()) return top;
    const TNodeId found = FindBelow(top, rest, d);
    if (found != kNoNode) return found;
  }
  return kNoNode;
}

TNodeId TResultTree::FindNodeOfRecord(const TNTFS_FILES* store, const TMFT_RECORD* record) {
  const TNodeId top = RootNodeOf(store);
  if (top == kNoNode || !record) return kNoNode;
  // The way down: the record's parents up to the root shown, nearest last.
  std::vector<const TMFT_RECORD*> way;
  for (const TMFT_RECORD* r = record; r != Data(top).Record; r = r->ParentMFTRec) {
    if (!r || way.size() > (1u << 20)) return kNoNode;  // not below this root, or a cycle
    way.push_back(r);
  }
  TNodeId cur = top;
  for (auto step = way.rbegin(); step != way.rend(); ++step) {
    TNodeId match = kNoNode;
    const uint32_t count = ChildCount(cur);
    for (uint32_t row = 0; row < count && match == kNoNode; ++row) {
      const TNodeId c = Child(cur, row);
      if (!Data(c).IsFileNode) {
        if (Data(c).Record == *step) match = c;
      } else if (!(*step)->IsFolder()) {
        const uint32_t inGroup = ChildCount(c);
        for (uint32_t i = 0; i < inGroup && match == kNoNode; ++i)
          if (Data(Child(c, i)).Record == *step) match = Child(c, i);
      }
    }
    if (match == kNoNode) return kNoNode;
    cur = match;
  }
  return cur;
}

void TResultTree::MarkDeleted(TNodeId n, std::vector<TNodeId>& DeletedNodesList) {
  if (!ValidId(n)) return;
  // Iterative: a subtree may be far deeper than the stack allows.
  std::vector<TNodeId> pending{n};
  while (!pending.empty()) {
    const TNodeId id = pending.back();
    pending.pop_back();
    if (PMFT_RECORD r = Data(id).Record; r && !r->Deleted) {
      r->Deleted = true;
      DeletedNodesList.push_back(id);
    }
    const uint32_t count = ChildCount(id);
    for (uint32_t i = count; i-- > 0;) pending.push_back(Child(id, i));
  }
}

void TResultTree::RefreshFileGroupTotals() {
  for (TNodeId g : FFileNodesTree) {
    const TreeNodeData& d = Data(g);
    SetFileGroupTotals(*d.Record->Totals, *d.ParentRecord);
  }
}

void TResultTree::ClearTreemapCaches() {
  for (TNodeId id = 0; id < FCount; ++id) At(id).Data.HasTreemapCache = false;
}
