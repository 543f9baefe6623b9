// Raw MFTs for decoder tests: the table of an image as sleuthkit extracts it, what
// sleuthkit's fls and istat say about every name and file (an independent NTFS reader),
// record-level helpers for mutating real records, and a feeder that hands a table to the
// decoder one record per heap block, so that the sanitizer build sees any read past a
// record.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/name_codec.h"
#include "engine/store/ntfs_files.h"
#include "support/ntfs_images.h"

namespace mft_tables {

using ntfs_images::RunCapture;
using ntfs_images::ShellQuote;

// A volume image and where its file system starts (512-byte sectors).
struct TVolumeImage {
  std::string Path;
  uint64_t SectorOffset = 0;

  std::string Sleuthkit(const std::string& tool) const {
    std::string cmd = tool + " ";
    if (SectorOffset) cmd += "-o " + std::to_string(SectorOffset) + " ";
    return cmd + ShellQuote(Path) + " ";
  }
};

inline uint32_t ClusterSize(const TVolumeImage& img) {
  std::smatch m;
  const std::string out = RunCapture(img.Sleuthkit("fsstat") + "2>/dev/null");
  if (!std::regex_search(out, m, std::regex("Cluster Size: (\\d+)"))) return 0;
  return static_cast<uint32_t>(std::stoul(m[1]));
}

// The image's $MFT (record 0's data) as a file beside the image; empty on failure.
inline std::string ExtractMFT(const TVolumeImage& img) {
  const std::string out = img.Path + ".mft";
  if (std::filesystem::exists(out)) return out;
  int status = 0;
  RunCapture(img.Sleuthkit("icat") + "0 > " + ShellQuote(out + ".part") + " 2>/dev/null", &status);
  if (status != 0) return {};
  std::filesystem::rename(out + ".part", out);
  return out;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One name in use as `fls -r -p -u -l` lists it: path below the root ("/" between
// names), the record number, and the size of the listed attribute. A named stream's line
// ("a:b") stands for its file "a"; its size is not the file's.
struct TFlsName {
  std::string Path;
  uint64_t RecNo = 0;
  bool Folder = false;
  bool Stream = false;
  uint64_t Size = 0;
};

inline std::vector<TFlsName> FlsNames(const TVolumeImage& img) {
  std::istringstream in(RunCapture(img.Sleuthkit("fls -r -p -u -l") + "2>/dev/null"));
  std::vector<TFlsName> out;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() < 7 || f[0].rfind("V/V", 0) == 0 || f[1].rfind("$OrphanFiles", 0) == 0) continue;
    TFlsName n;
    n.Path = f[1];
    const size_t colon = n.Path.find(':', n.Path.rfind('/') + 1);
    n.Stream = colon != std::string::npos;
    if (n.Stream) n.Path.resize(colon);
    // "r/r 64-128-2:" - the record number is the first part of the address.
    n.RecNo = std::stoull(f[0].substr(f[0].find(' ') + 1));
    n.Folder = f[0][0] == 'd';
    n.Size = std::stoull(f[6]);
    out.push_back(n);
  }
  return out;
}

// What istat says of a file: the logical size of its unnamed data stream (0 without
// one) and the clusters held by the runs of all its data streams, sparse runs left out.
// istat lists a stream's runs only up to its data size, so clusters allocated beyond the
// end of a stream (the $MFT keeps spare ones) are not in `Clusters`.
struct TIstatSizes {
  uint64_t Size = 0;
  uint64_t Clusters = 0;
};

inline std::map<uint64_t, TIstatSizes> IstatSizes(const TVolumeImage& img, const std::set<uint64_t>& recnos) {
  std::string script;
  for (uint64_t r : recnos) script += "echo '@@ " + std::to_string(r) + "'; " + img.Sleuthkit("istat -r") + std::to_string(r) + " 2>/dev/null; ";
  std::istringstream in(RunCapture(script));
  const std::regex header(R"(^Type: (\S+) \((\d+)-(\d+)\)\s+Name: (.*?)\s+(Resident|Non-Resident)[^:]*size: (\d+))");
  const std::regex run(R"(^\s+Starting address: (\S+), length: (\d+)\s*(Sparse)?)");
  std::map<uint64_t, TIstatSizes> out;
  TIstatSizes* cur = nullptr;
  bool inData = false, inAttributes = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line.rfind("@@ ", 0) == 0) {
      cur = &out[std::stoull(line.substr(3))];
      inData = inAttributes = false;
    } else if (line.rfind("Attributes:", 0) == 0) {
      inAttributes = true;
    } else if (cur && inAttributes && std::regex_search(line, m, header)) {
      inData = m[1] == "$DATA";
      if (inData && m[4] == "N/A") cur->Size = std::stoull(m[6]);
    } else if (cur && inData && std::regex_search(line, m, run) && !m[3].matched) {
      cur->Clusters += std::stoull(m[2]);
    }
  }
  return out;
}

// One entry of a store: path below the root with "/" between names, and what the
// decoder decided about it.
struct TStoreName {
  std::string Path;
  const TMFT_RECORD* Rec = nullptr;
};

inline std::vector<TStoreName> StoreNames(const TNTFS_FILES& store) {
  std::vector<TStoreName> out;
  if (!store.MFTRoot) return out;
  const std::u16string root = store.GetFullPath(store.MFTRoot);
  const size_t skip = root.size() + (!root.empty() && root.back() == store.PathDelimiter() ? 0 : 1);
  for (const TMFT_RECORD* r : store.FFileList) {
    if (!r || r == store.MFTRoot) continue;
    std::u16string p = store.GetFullPath(r);
    p = p.size() >= skip ? p.substr(skip) : u"?" + p;
    for (char16_t& c : p)
      if (c == store.PathDelimiter()) c = u'/';
    out.push_back(TStoreName{NameToBytes(p), r});
  }
  return out;
}

inline const TMFT_RECORD* Find(const TNTFS_FILES& store, const std::string& path) {
  for (const TStoreName& n : StoreNames(store))
    if (n.Path == path) return n.Rec;
  return nullptr;
}

// --- records -------------------------------------------------------------------------

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t Get64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Put64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Puts the real bytes back at the end of every 512-byte stride. The array itself stays,
// so the decoder doing the same again changes nothing; a mutation made afterwards is
// what the decoder sees.
inline void ApplyFixups(uint8_t* rec, size_t size) {
  const size_t usa = Get16(rec + 4), count = Get16(rec + 6);
  for (size_t i = 1; i < count && i * 512 <= size && usa + 2 * i + 2 <= size; ++i)
    std::memcpy(rec + i * 512 - 2, rec + usa + 2 * i, 2);
}

struct TAttr {
  size_t Pos;
  uint32_t Type;
  uint32_t Len;
  bool NonResident;
  bool Named;
};

// The attributes of a fixed-up, well-formed record.
inline std::vector<TAttr> Attributes(const uint8_t* rec, size_t size) {
  std::vector<TAttr> out;
  for (size_t pos = Get16(rec + 20); pos + 8 <= size;) {
    const uint32_t type = Get32(rec + pos), len = Get32(rec + pos + 4);
    if (type == 0xFFFFFFFF || len == 0 || pos + len > size) break;
    out.push_back(TAttr{pos, type, len, rec[pos + 8] != 0, rec[pos + 9] != 0});
    pos += len;
  }
  return out;
}

// The first attribute of `type` (and, for data, unnamed unless `named`); npos if none.
inline size_t FindAttr(const uint8_t* rec, size_t size, uint32_t type, bool named = false) {
  for (const TAttr& a : Attributes(rec, size))
    if (a.Type == type && (type != 0x80 || a.Named == named)) return a.Pos;
  return std::string::npos;
}

// A table held in memory: the records of an extracted $MFT, fixed up.
struct TTable {
  std::vector<uint8_t> Bytes;
  uint32_t RecordSize = 1024;
  uint32_t ClusterSize = 4096;

  size_t Count() const { return Bytes.size() / RecordSize; }
  uint8_t* Record(uint64_t recno) { return Bytes.data() + recno * RecordSize; }
  bool InUse(uint64_t recno) const {
    const uint8_t* r = Bytes.data() + recno * RecordSize;
    return std::memcmp(r, "FILE", 4) == 0 && (Get16(r + 22) & 1);
  }
};

inline TTable LoadTable(const std::string& mftPath, uint32_t clusterSize) {
  TTable t;
  t.Bytes = ReadBytes(mftPath);
  t.ClusterSize = clusterSize;
  if (t.Bytes.size() >= 32 && std::memcmp(t.Bytes.data(), "FILE", 4) == 0) t.RecordSize = Get32(t.Bytes.data() + 28);
  for (size_t i = 0; i < t.Count(); ++i)
    if (std::memcmp(t.Record(i), "FILE", 4) == 0) ApplyFixups(t.Record(i), t.RecordSize);
  return t;
}

// The table of a fixture image (tests/fixtures/FOLDER/NAME.gz), extracted by sleuthkit;
// an empty table when that fails.
inline TTable FixtureTable(const std::string& folder, const std::string& name) {
  const TVolumeImage img{ntfs_images::Fixture(folder, name), 0};
  if (img.Path.empty()) return {};
  const std::string mft = ExtractMFT(img);
  return mft.empty() ? TTable{} : LoadTable(mft, ClusterSize(img));
}

// The in-use extension records whose base record is `base`.
inline std::vector<uint64_t> ExtensionRecords(TTable& t, uint64_t base) {
  std::vector<uint64_t> out;
  for (size_t i = 0; i < t.Count(); ++i)
    if (t.InUse(i) && (Get64(t.Record(i) + 32) & RECNO_MASK) == base && Get64(t.Record(i) + 32) != 0) out.push_back(i);
  return out;
}

// Record numbers below `limit` that hold no record in use, from `from` upward.
inline std::vector<uint64_t> FreeSlots(const TTable& t, uint64_t from, uint64_t limit) {
  std::vector<uint64_t> out;
  for (uint64_t i = from; i < limit && i < t.Count(); ++i)
    if (!t.InUse(i)) out.push_back(i);
  return out;
}

// Everything the decoder decided about each name, by path.
struct TListed {
  uint64_t RecNo;
  bool Folder;
  uint64_t FileSize;
  uint64_t AllocSize;
  bool DoNotCount;
  bool operator==(const TListed&) const = default;
};
using TListing = std::map<std::string, TListed>;

inline TListing Listing(const TNTFS_FILES& store) {
  TListing out;
  for (const TStoreName& n : StoreNames(store))
    out[n.Path] = TListed{n.Rec->RecNo, n.Rec->IsFolder(), n.Rec->FileSize, n.Rec->AllocSize, n.Rec->DoNotCountFlag};
  return out;
}

inline std::string Describe(const TListed& e) {
  return "#" + std::to_string(e.RecNo) + (e.Folder ? " folder" : "") + " size " + std::to_string(e.FileSize) +
         " alloc " + std::to_string(e.AllocSize) + (e.DoNotCount ? " not counted" : "");
}

// The differences between two listings, one per line; empty when they agree.
inline std::string ListingDiff(const TListing& have, const TListing& want, size_t limit = 20) {
  std::string out;
  size_t n = 0;
  auto add = [&](const std::string& line) {
    if (n++ < limit) out += line + "\n";
  };
  for (const auto& [path, e] : want) {
    auto it = have.find(path);
    if (it == have.end()) add("missing " + path + " " + Describe(e));
    else if (!(it->second == e)) add("differs " + path + ": " + Describe(it->second) + ", expected " + Describe(e));
  }
  for (const auto& [path, e] : have)
    if (!want.count(path)) add("extra " + path + " " + Describe(e));
  if (n > limit) out += "... " + std::to_string(n - limit) + " more\n";
  return out;
}

// The end steps of an MFT read, as after the last block: out-of-order extension records,
// orphan removal, the temporaries, the root.
inline void FinishTable(TNTFS_FILES& store) {
  store.ProcessOutOfSequenceRecords();
  store.RemoveOrphans();
  store.FreeFreemeList();
  store.MFTRoot = store.RootFolder();
}

// Decodes `t` into `store` the way an MFT read does, each record from a heap block of
// exactly one record. `afterMainPass` runs before the end steps.
inline void FeedTable(TNTFS_FILES& store, const TTable& t, const std::function<void()>& afterMainPass = {}) {
  const size_t n = t.Count();
  store.InitializeDirList();
  store.FVolData.BytesPerFileRecordSegment = t.RecordSize;
  store.FVolData.BytesPerCluster = t.ClusterSize;
  store.FVolData.MftValidDataLength = static_cast<int64_t>(n * t.RecordSize);
  store.NumMFTRecords = static_cast<int64_t>(n);
  store.SetRecordLimit(n);
  store.FFileListIndex.assign(n, 0);
  store.FDirListIndex.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    auto one = std::make_unique<uint8_t[]>(t.RecordSize);
    std::memcpy(one.get(), t.Bytes.data() + i * t.RecordSize, t.RecordSize);
    store.ProcessRecord(one.get(), i, false);
  }
  if (afterMainPass) afterMainPass();
  FinishTable(store);
}

}  // namespace mft_tables
