// The volume layer: the boot sector is checked field by field, the mount table is read
// as the kernel writes it, records are fixed up or refused, and the volume data agrees
// with ntfs-3g's own tools.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/mount_table.h"
#include "platform/ntfs_boot_sector.h"
#include "platform/ntfs_layout.h"
#include "platform/ntfs_volume.h"
#include "support/ntfs_images.h"
#include "support/test_requirements.h"

using namespace ntfs_images;

namespace {

// Reads n bytes at offset `at`. The string starts as n zero bytes, so a short file leaves the tail
// zeroed.
std::string ReadBytes(const std::string& path, uint64_t at, size_t n) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  return s;
}

// A copy of a fixture with `bytes` written at `at`.
std::string PatchedCopy(const std::string& image, const std::string& name, uint64_t at, const std::string& bytes) {
  // overwrite_existing makes each run start again from the untouched fixture.
  const std::string out = TempDir() + "/" + name;
  std::filesystem::copy_file(image, out, std::filesystem::copy_options::overwrite_existing);
  std::fstream f(out, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out;
}

// Copies the value's bytes in host order. This matches the on-disk little-endian fields only on a
// little-endian host.
template <class T>
std::string Le(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

TEST(BootSector, EveryFieldIsCheckedAndNamedWhenWrong) {
  const std::string image = Fixture("ntfs", "mft-fragmented.img");  // 512-byte sectors and clusters
  const std::string good = ReadBytes(image, 0, kBootSectorSize);
  const uint64_t size = std::filesystem::file_size(image);
  // The fixture's boot sector is parsed against the image size. NumberSectors is one below size /
  // 512: a 1 MiB image has 2048 sectors, so 2047 is expected.
  const auto parsed = ParseNtfsBootSector(reinterpret_cast<const uint8_t*>(good.data()), size);
  EXPECT_EQ(parsed.BytesPerSector, 512u);
  EXPECT_EQ(parsed.BytesPerCluster, 512u);
  EXPECT_EQ(parsed.BytesPerFileRecordSegment, 1024u);
  // 1024-byte records over 512-byte clusters take 2 clusters each.
  EXPECT_EQ(parsed.ClustersPerFileRecordSegment, 2u);
  EXPECT_EQ(static_cast<uint64_t>(parsed.NumberSectors), size / 512 - 1);

  // Each case overwrites `bytes` at offset `at`. `field` names the field the error message must
  // mention. A negative byte in the size fields means 2 to its magnitude: 0xF4 is -12, giving 4096
  // bytes, while 0xF9 is -7, giving 128 bytes.
  struct Case {
    size_t at;
    std::string bytes;
    const char* field;  // nullptr: still valid
  } cases[] = {
      {3, "EXFAT   ", "OEMID"},
      {510, std::string(2, '\0'), "EndMarker"},
      {0x0B, Le<uint16_t>(0), "BytesPerSector"},
      {0x0B, Le<uint16_t>(384), "BytesPerSector"},
      {0x0B, Le<uint16_t>(8192), "BytesPerSector"},
      {0x0D, std::string(1, '\0'), "SectorsPerCluster"},
      {0x0D, std::string(1, '\3'), "SectorsPerCluster"},
      {0x0D, std::string(1, '\xE0'), "SectorsPerCluster"},  // 2^32 sectors
      {0x0D, std::string(1, '\xF3'), "SectorsPerCluster"},  // 4 MiB clusters
      {0x28, Le<uint64_t>(0), "NumberSectors"},
      {0x28, Le<uint64_t>(~uint64_t{0}), "NumberSectors"},
      {0x30, Le<uint64_t>(0), "MftStartLcn"},
      {0x30, Le<uint64_t>(1ull << 40), "MftStartLcn"},
      {0x38, Le<uint64_t>(1ull << 40), "Mft2StartLcn"},
      {0x40, std::string(1, '\0'), "ClustersPerFileRecordSegment"},
      {0x40, std::string(1, '\3'), "ClustersPerFileRecordSegment"},     // 1536 bytes
      {0x40, std::string(1, '\xF9'), "ClustersPerFileRecordSegment"},   // 128 bytes
      {0x40, std::string(1, '\xEF'), "ClustersPerFileRecordSegment"},   // 128 KiB
      {0x40, std::string(1, '\x80'), "ClustersPerFileRecordSegment"},
      {0x40, std::string(1, '\xF4'), nullptr},                          // 4096 bytes
  };
  // Every case starts from the good sector, so exactly one field is wrong at a time.
  for (const Case& c : cases) {
    std::string s = good;
    s.replace(c.at, c.bytes.size(), c.bytes);
    SCOPED_TRACE(std::to_string(c.at));
    // A bad sector must throw a runtime_error whose text contains "field <name> =", and a valid
    // one must not throw.
    try {
      ParseNtfsBootSector(reinterpret_cast<const uint8_t*>(s.data()), size);
      EXPECT_EQ(c.field, nullptr);
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.field, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::string("field ") + c.field + " ="), std::string::npos) << e.what();
    }
  }
}

TEST(MountTable, ParsesFieldsEscapesAndOptionalTags) {
  // Five lines yield four entries, because the line that is not mountinfo is dropped. Optional
  // tags before "-" vary in number. \040 and \134 unescape to a blank and a backslash. The last
  // line has no newline.
  const auto entries = ParseMountInfo(
      "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "46 28 7:0 / /media/win\\040disk rw,relatime shared:5 unbindable - fuseblk /dev/loop0 rw\n"
      "47 28 0:41 / /tmp/x rw - fuse /tmp/a\\134b.img rw\n"
      "not a mountinfo line\n"
      "48 28 259:3 / /win rw - ntfs3 /dev/nvme0n1p3 rw");
  ASSERT_EQ(entries.size(), 4u);
  // Root is the folder of the file system being shown, kept apart from where it is mounted.
  EXPECT_EQ(entries[0].Root, "/mnt1");
  EXPECT_EQ(entries[0].MountPoint, "/mnt2");
  EXPECT_EQ(entries[0].FsType, "ext3");
  EXPECT_EQ(entries[1].MountPoint, "/media/win disk");
  EXPECT_EQ(entries[1].Major, 7u);
  EXPECT_EQ(entries[1].Source, "/dev/loop0");
  EXPECT_EQ(entries[2].Source, "/tmp/a\\b.img");
  EXPECT_EQ(entries[3].Minor, 3u);
  // fuseblk and ntfs3 count as NTFS mount types, but ext3 does not.
  EXPECT_TRUE(IsNtfsMountType(entries[1].FsType) && IsNtfsMountType(entries[3].FsType));
  EXPECT_FALSE(IsNtfsMountType(entries[0].FsType));
}

TEST(FileRecord, FixupsRestoreStrideEndsAndRefuseTornRecords) {
  const std::string image = Fixture("ntfs", "mft-fragmented.img");
  // With 512-byte clusters, MFT cluster 32 starts at byte 16384. One 1024-byte record is read from
  // there.
  const std::string raw = ReadBytes(image, 32 * 512, 1024);  // record 0 at MFT cluster 32
  ASSERT_EQ(raw.substr(0, 4), "FILE");
  auto apply = [](std::string s) {
    return ntfs::ApplyFixups(reinterpret_cast<uint8_t*>(s.data()), s.size());
  };
  EXPECT_TRUE(apply(raw));
  std::string torn = raw;
  // Byte 1022 lies in the last two bytes of the second 512-byte stride, which must hold the
  // sequence number.
  torn[1022] ^= 0x55;  // the second stride no longer ends in the sequence number
  EXPECT_FALSE(apply(torn));
  std::string tooMany = raw;
  // Offset 6 holds the update sequence count. A 1024-byte record has 2 strides and so a count of
  // 3, so 9 would cover 4096 bytes.
  tooMany.replace(6, 2, Le<uint16_t>(9));
  EXPECT_FALSE(apply(tooMany));
  std::string outside = raw;
  // Offset 4 holds where the sequence array starts. Three 2-byte entries at 1020 would run past
  // byte 1024.
  outside.replace(4, 2, Le<uint16_t>(1020));
  EXPECT_FALSE(apply(outside));
  std::string fixedAlready = raw;
  // A count of zero is accepted as a record with nothing left to undo.
  fixedAlready.replace(6, 2, Le<uint16_t>(0));
  EXPECT_TRUE(apply(fixedAlready));
}

TEST(NtfsVolume, VolumeDataAgreesWithNtfsInfo) {
  // Whether a missing ntfsinfo skips the test or fails it is decided by SKIP_OR_FAIL_IN_CI.
  if (!HaveTool("ntfsinfo")) SKIP_OR_FAIL_IN_CI("ntfs-3g's ntfsinfo is not installed");
  for (const char* name : {"mft-fragmented.img", "big-clusters.img"}) {
    SCOPED_TRACE(name);
    const std::string image = Fixture("ntfs", name);
    TNtfsVolume volume(image);
    const auto& v = volume.VolumeData();
    const std::string info = RunCapture("ntfsinfo -m " + ShellQuote(image) + " 2>/dev/null");
    auto field = [&](const char* label) {
      std::smatch m;
      // A label missing from the ntfsinfo output yields -1, which no real figure equals.
      const std::regex re(std::string(label) + ":\\s*(\\d+)");
      return std::regex_search(info, m, re) ? std::stoll(m[1]) : -1;
    };
    EXPECT_EQ(v.BytesPerCluster, field("Cluster Size"));
    EXPECT_EQ(v.BytesPerFileRecordSegment, field("MFT Record Size"));
    EXPECT_EQ(v.TotalClusters, field("Volume Size in Clusters"));
    EXPECT_EQ(v.MftStartLcn, field("LCN of Data Attribute for FILE_MFT"));
    EXPECT_EQ(v.FreeClusters, field("Free Clusters"));
    // Opening an image file, not a mounted volume, leaves the mount point empty.
    EXPECT_TRUE(volume.MountPoint().empty());
    // The extents cover the whole valid part of the table, in file order.
    int64_t next = 0;
    for (const TMFT_EXTENTS& x : volume.MftExtents()) {
      EXPECT_EQ(x.VCNStart, next);
      next += x.VCNLength;
    }
    // The clusters covered, times the cluster size, must reach at least the valid data length of
    // the table.
    EXPECT_GE(next * v.BytesPerCluster, v.MftValidDataLength);
  }
}

TEST(NtfsVolume, SingleRecordsComeBackFixedUpOrNotAtAll) {
  TNtfsVolume volume(Fixture("ntfs", "big-clusters.img"));
  std::vector<uint8_t> rec(volume.VolumeData().BytesPerFileRecordSegment);
  ASSERT_TRUE(volume.ReadFileRecord(5, rec.data()));  // the root folder
  EXPECT_EQ(std::memcmp(rec.data(), "FILE", 4), 0);
  // A zero update sequence count, which ApplyFixups accepts as nothing to undo, shows the returned
  // record was already processed.
  EXPECT_EQ(ntfs::Get16(rec.data() + 6), 0);  // already fixed up
  // `records` is the table size over the record size, so reading index `records` is one past the
  // last record.
  const uint64_t records = volume.MftDataSize() / rec.size();
  EXPECT_FALSE(volume.ReadFileRecord(30, rec.data()));  // formatted, not in use
  EXPECT_FALSE(volume.ReadFileRecord(records, rec.data()));       // beyond the table
  EXPECT_FALSE(volume.ReadFileRecord(~uint64_t{0} >> 16, rec.data()));
}

TEST(NtfsVolume, DamagedExtensionOfTheMftCostsOnlyItsExtents) {
  const std::string image = Fixture("ntfs", "mft-fragmented.img");
  const size_t full = TNtfsVolume(image).MftExtents().size();
  // The $MFT's own runs continue in record 15 (attribute list); spoil its signature.
  const std::string damaged = PatchedCopy(image, "mft-ext-damaged.img", 32 * 512 + 15 * 1024, "XXXX");
  TNtfsVolume volume(damaged);
  // The volume still opens. The extension's failure is kept in ExtentsError, and the extents from
  // record 0 remain: fewer than before, but more than none.
  EXPECT_NE(volume.ExtentsError().find("extension record 15"), std::string::npos) << volume.ExtentsError();
  EXPECT_LT(volume.MftExtents().size(), full);
  EXPECT_GT(volume.MftExtents().size(), 0u);

  // Spoiling record 0 itself must stop the constructor with this exact message.
  const std::string badRecord0 = PatchedCopy(image, "mft-rec0-damaged.img", 32 * 512, "XXXX");
  try {
    TNtfsVolume broken(badRecord0);
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "$MFT record 0 is not a file record");
  }
}

TEST(NtfsVolume, TellsVolumesFromOtherFiles) {
  EXPECT_TRUE(LooksLikeNtfsVolume(Fixture("ntfs", "big-clusters.img")));
  // A folder is accepted, since it could be where a volume is mounted.
  EXPECT_TRUE(LooksLikeNtfsVolume(TempDir()));  // a folder: perhaps a mount point
  // A bare MFT file has no boot sector, so it is not taken as a volume.
  EXPECT_FALSE(LooksLikeNtfsVolume(WindowsImage("dfir-unicode.mft")));
  EXPECT_FALSE(LooksLikeNtfsVolume(TempDir() + "/nothing-here"));
  EXPECT_FALSE(LooksLikeNtfsVolume(WindowsImage("dfir-ntfs_index.raw")));
  // The same raw image passes only when given 128 * 512 = 65536 as the second argument.
  EXPECT_TRUE(LooksLikeNtfsVolume(WindowsImage("dfir-ntfs_index.raw"), 128 * 512));
}
