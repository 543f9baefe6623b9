#include "app/command_target.h"

#include <filesystem>

#include "base/ascii_case.h"
#include "base/name_codec.h"
#include "platform/drive_mounts.h"
#include "platform/file_entry.h"

namespace {

std::string LowerExtension(const std::string& path) {
  return AsciiLowered(std::filesystem::path(path).extension().string());
}

std::string Normalised(const std::string& target) {
  std::error_code ec;
  std::string path = std::filesystem::absolute(target, ec).lexically_normal().string();
  if (ec) path = target;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

TCommandTarget ResolveCommandTarget(const std::string& target, const TSourceList& sources) {
  TCommandTarget r;
  if (target.empty()) return r;
  const TFileKind kind = FileKindOf(target);
  if (kind == TFileKind::Missing) return r;
  r.Path = Normalised(target);

  if (kind == TFileKind::Folder) {
    r.Kind = TTargetKind::Folder;
    r.SourceIndex = sources.IndexOfDrive(NameFromBytes(r.Path));
    if (r.SourceIndex >= 0) {
      r.ScanKind = sources.Items[static_cast<size_t>(r.SourceIndex)].Kind;
    } else {
      r.ScanKind = DT_FOLDER;
      r.SourceIndex = sources.IndexOfKind(DT_FOLDER);
    }
    return r;
  }

  const std::string ext = LowerExtension(r.Path);
  const bool file = kind == TFileKind::File, device = kind == TFileKind::BlockDevice;
  if (file && ext == ".mft") {
    r.Kind = TTargetKind::MftFile;
    r.ScanKind = DT_MFTFILE;
  } else if (file && (ext == ".csv" || ext == ".tsv")) {
    r.Kind = TTargetKind::CsvFile;
    r.ScanKind = DT_CSVFILE;
  } else if ((file || device) && (IsReadableNtfsDevice(r.Path) || (device && !MayRead(r.Path)))) {
    // A device we may not open is taken as meant all the same: the scan then says why it
    // cannot be read, which tells more than "nothing to scan".
    r.Kind = TTargetKind::NtfsVolume;
    r.ScanKind = DT_NTFSDRIVE;
    return r;  // no list entry stands for an image
  } else {
    r = {};
    return r;
  }
  r.SourceIndex = sources.IndexOfKind(r.ScanKind);
  return r;
}
