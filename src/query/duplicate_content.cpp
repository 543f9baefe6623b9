#include "query/duplicate_content.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <xxhash.h>

#include "base/name_codec.h"
#include "platform/content_file.h"

namespace {

constexpr size_t kEdge = 64 * 1024;    // bytes hashed at each end in the second stage
constexpr size_t kBlock = 1024 * 1024;  // read size of the whole-file stage

struct THash {
  uint64_t Low = 0, High = 0;
  bool operator<(const THash& o) const { return Low != o.Low ? Low < o.Low : High < o.High; }
  bool operator==(const THash& o) const = default;
};

struct TFileId {
  uint64_t Device, Inode;
  bool operator==(const TFileId& o) const = default;
};
struct TFileIdHash {
  size_t operator()(const TFileId& id) const { return std::hash<uint64_t>()(id.Device * 1000003u ^ id.Inode); }
};

// What is known of one file (all its names): its size, and the hashes once computed.
struct TFileFacts {
  bool Readable = false;
  uint64_t Size = 0;
  bool HasEdges = false, HasWhole = false;
  THash Edges, Whole;
};

class THasher {
 public:
  THasher() : FState(XXH3_createState()) { XXH3_128bits_reset(FState); }
  ~THasher() { XXH3_freeState(FState); }
  THasher(const THasher&) = delete;
  THasher& operator=(const THasher&) = delete;
  void Add(const void* data, size_t len) { XXH3_128bits_update(FState, data, len); }
  THash Digest() const {
    const XXH128_hash_t h = XXH3_128bits_digest(FState);
    return {h.low64, h.high64};
  }

 private:
  XXH3_state_t* FState;
};

}  // namespace

TContentCheck::~TContentCheck() {
  Cancel();
  Wait();
}

void TContentCheck::Start(const TNTFS_FILES_ARRAY& m) {
  std::unordered_set<PDUPFILES> seen;
  for (const auto& store : m) {
    if (!store) continue;
    for (PMFT_RECORD r : store->FFileList) {
      if (!r || !r->DupFiles() || r->IsFolder() || !seen.insert(r->DupFiles()).second) continue;
      TGroup g{r->DupFiles(), {}};
      for (PMFT_RECORD member : r->DupFiles()->dupfiles) {
        // A member's store: the one whose root its parents lead to.
        const TMFT_RECORD* root = member;
        while (root->ParentMFTRec) root = root->ParentMFTRec;
        const TNTFS_FILES* owner = nullptr;
        for (const auto& s : m)
          if (s && s->MFTRoot == root) owner = s.get();
        g.Members.push_back({member, owner ? NameToBytes(owner->GetFullPath(member)) : std::string(), -1});
        FMemberBytes += member->FileSize;
      }
      FGroups.push_back(std::move(g));
    }
  }
  FWorker = std::thread([this] { Run(); });
}

void TContentCheck::Wait() {
  if (FWorker.joinable()) FWorker.join();
}

int TContentCheck::Percent() const {
  if (FMemberBytes == 0) return Done() ? 100 : 0;
  return static_cast<int>(std::min<uint64_t>(100, FBytesDone.load() * 100 / FMemberBytes));
}

void TContentCheck::Run() {
  for (TGroup& g : FGroups) {
    if (FCancel.load()) break;
    CheckGroup(g);
  }
  FDone.store(true);
}

void TContentCheck::CheckGroup(TGroup& g) {
  std::unordered_map<TFileId, TFileFacts, TFileIdHash> facts;
  std::vector<TFileFacts*> of(g.Members.size(), nullptr);
  std::vector<char> buffer(kBlock);
  // Stage 1: what each name is, and its size now.
  for (size_t i = 0; i < g.Members.size(); ++i) {
    TContentFile f(g.Members[i].Path);
    if (!f.IsOpen()) continue;
    TFileFacts& x = facts[{f.Device(), f.Inode()}];
    x.Readable = true;
    x.Size = f.Size();
    of[i] = &x;
  }
  auto count = [&](auto sameKey, TFileFacts* x) {
    size_t n = 0;
    for (TFileFacts* y : of) n += y && y != x && sameKey(*x, *y);
    return n;
  };
  auto readEdges = [&](size_t i) {
    TFileFacts& x = *of[i];
    if (x.HasEdges || !x.Readable) return;
    TContentFile f(g.Members[i].Path);
    THasher h;
    const size_t head = static_cast<size_t>(std::min<uint64_t>(x.Size, kEdge));
    int64_t n = f.IsOpen() ? f.ReadAt(0, buffer.data(), head) : -1;
    if (n != static_cast<int64_t>(head)) {
      x.Readable = false;
      return;
    }
    h.Add(buffer.data(), head);
    FBytesRead += head;
    if (x.Size > kEdge) {
      const uint64_t tailPos = std::max<uint64_t>(kEdge, x.Size - kEdge);
      const size_t tail = static_cast<size_t>(x.Size - tailPos);
      n = f.ReadAt(tailPos, buffer.data(), tail);
      if (n != static_cast<int64_t>(tail)) {
        x.Readable = false;
        return;
      }
      h.Add(buffer.data(), tail);
      FBytesRead += tail;
    }
    x.Edges = h.Digest();
    x.HasEdges = true;
    // Up to two edges the file is read whole already.
    if (x.Size <= 2 * kEdge) {
      x.Whole = x.Edges;
      x.HasWhole = true;
    }
  };
  auto readWhole = [&](size_t i) {
    TFileFacts& x = *of[i];
    if (x.HasWhole || !x.Readable) return;
    TContentFile f(g.Members[i].Path);
    THasher h;
    uint64_t pos = 0;
    while (f.IsOpen() && pos < x.Size && !FCancel.load()) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, x.Size - pos));
      const int64_t n = f.ReadAt(pos, buffer.data(), want);
      if (n != static_cast<int64_t>(want)) break;
      h.Add(buffer.data(), want);
      pos += want;
      FBytesRead += want;
    }
    if (pos != x.Size) {
      x.Readable = false;
      return;
    }
    x.Whole = h.Digest();
    x.HasWhole = true;
  };
  auto sameSize = [](const TFileFacts& a, const TFileFacts& b) { return a.Readable && b.Readable && a.Size == b.Size; };
  auto sameEdges = [](const TFileFacts& a, const TFileFacts& b) {
    return a.Readable && b.Readable && a.Size == b.Size && a.HasEdges && b.HasEdges && a.Edges == b.Edges;
  };
  // Stage 2: the ends of files that share their size with another file of the group.
  for (size_t i = 0; i < of.size() && !FCancel.load(); ++i)
    if (of[i] && count(sameSize, of[i]) > 0) readEdges(i);
  // Stage 3: whole files that still look alike.
  for (size_t i = 0; i < of.size() && !FCancel.load(); ++i)
    if (of[i] && of[i]->HasEdges && count(sameEdges, of[i]) > 0) readWhole(i);

  // Sets: files read whole share a set when size and hash agree; any other file (alone
  // in its size or its ends, or one file under several names) is a set of its own.
  std::map<std::tuple<uint64_t, THash, const void*>, int> sets;
  for (size_t i = 0; i < of.size(); ++i) {
    TMember& member = g.Members[i];
    FBytesDone += member.Record->FileSize;
    const TFileFacts* x = of[i];
    if (!x || !x->Readable) continue;
    const auto key = x->HasWhole ? std::make_tuple(x->Size, x->Whole, static_cast<const void*>(nullptr))
                                 : std::make_tuple(uint64_t{0}, THash{}, static_cast<const void*>(x));
    member.Set = sets.emplace(key, static_cast<int>(sets.size())).first->second;
  }
}

std::unordered_set<const TMFT_RECORD*> TContentCheck::Apply() {
  std::unordered_set<const TMFT_RECORD*> unreadable;
  if (FCancel.load() || !FDone.load()) return unreadable;
  for (TGroup& g : FGroups) {
    int sets = 0;
    for (const TMember& m : g.Members) sets = std::max(sets, m.Set + 1);
    for (const TMember& m : g.Members)
      if (m.Set < 0) unreadable.insert(m.Record);
    if (sets <= 1) continue;  // one content (and maybe unreadable members): as it was
    // Unreadable members stay with the first set, the one of the group's first member
    // that could be read.
    int first = -1;
    for (const TMember& m : g.Members)
      if (m.Set >= 0) {
        first = m.Set;
        break;
      }
    std::vector<std::vector<PMFT_RECORD>> split(static_cast<size_t>(sets));
    for (const TMember& m : g.Members) split[static_cast<size_t>(m.Set >= 0 ? m.Set : first)].push_back(m.Record);
    for (auto& members : split) {
      if (members.size() < 2) {
        for (PMFT_RECORD r : members) r->SetDupFiles(nullptr);
        continue;
      }
      auto* group = new TDUPFILES;
      group->dupcount = static_cast<int32_t>(members.size() - 1);
      group->dupfiles = members;
      for (PMFT_RECORD r : members) r->SetDupFiles(group);
    }
    delete g.Group;
  }
  return unreadable;
}
