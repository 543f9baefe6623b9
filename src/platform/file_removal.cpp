/*
 * Removes scanned entries for good or moves them into a freedesktop trash, working through open
 * folder descriptors once the way in is open. OpenEntryPlace walks from the scanned root to the
 * entry's parent and yields that folder's descriptor and the entry's name, the start of both
 * RemoveForGood and MoveToTrash. TRemover deletes depth first relative to those descriptors, while
 * MoveToTrash picks a trash on the entry's device, reserves a name by creating the info file
 * exclusively and renames the entry into files/. Failures come back as text naming the path.
 */
#include "platform/file_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/user_folders.h"

namespace {

// Owns one descriptor and closes it on destruction or when a moved-in one replaces it; copies are
// deleted so a descriptor is never closed twice, and a moved-from TFd holds -1.
struct TFd {
  int fd = -1;
  TFd() = default;
  explicit TFd(int f) : fd(f) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  TFd(TFd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  TFd& operator=(TFd&& o) noexcept {
    if (this != &o) {
      if (fd >= 0) close(fd);
      fd = o.fd;
      o.fd = -1;
    }
    return *this;
  }
  ~TFd() {
    if (fd >= 0) close(fd);
  }
};

std::string ErrorText(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Splits on '/' and drops empty pieces, so doubled or trailing slashes vanish: "a//b/" gives a and
// b, and an empty string gives none.
std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The folder holding the entry, opened along the way without following links, and the
// entry's name in it.
struct TEntryPlace {
  TFd Folder;
  std::string Name;
  std::string Error;
};

// Only paths under root pass; "." and ".." parts are refused and each folder below the root is
// opened with O_NOFOLLOW relative to the previous one.
TEntryPlace OpenEntryPlace(std::string root, const std::string& path) {
  TEntryPlace place;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty() || root[0] != '/' || path.empty() || path[0] != '/') {
    place.Error = path + ": not an absolute path";
    return place;
  }
  std::string relative;
  if (path == root) {
    // The source's own folder: reached from its parent.
    const size_t slash = root.rfind('/');
    const std::string parent = slash == 0 ? "/" : root.substr(0, slash);
    place.Name = root.substr(slash + 1);
    if (place.Name.empty()) {
      place.Error = path + ": the root folder is never removed";
      return place;
    }
    place.Folder = TFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (place.Folder.fd < 0) place.Error = ErrorText(parent, errno);
    return place;
  }
  const std::string prefix = root == "/" ? root : root + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) {
    place.Error = path + ": outside the scanned folder " + root;
    return place;
  }
  relative = path.substr(prefix.size());
  const std::vector<std::string> parts = Components(relative);
  for (const std::string& p : parts)
    if (p == "." || p == "..") {
      place.Error = path + ": not a plain path";
      return place;
    }
  if (parts.empty()) {
    place.Error = path + ": nothing to remove";
    return place;
  }
  TFd at(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.fd < 0) {
    place.Error = ErrorText(root, errno);
    return place;
  }
  std::string walked = root;
  // Every part but the last is a folder to pass through; the last is only named, so it may be a
  // file or a link.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    walked += (walked == "/" ? "" : "/") + parts[i];
    TFd next(openat(at.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) {
      const int e = errno;
      place.Error = (e == ELOOP || e == ENOTDIR) ? walked + ": no longer a folder (a link or a file took its place)"
                                                 : ErrorText(walked, e);
      return place;
    }
    at = std::move(next);
  }
  place.Folder = std::move(at);
  place.Name = parts.back();
  return place;
}

// Carries the cancel flag and the shared counter through the recursion and gathers the one result;
// the first error stops everything.
struct TRemover {
  const std::atomic<bool>* Cancel;
  std::atomic<uint64_t>* Counter;
  TRemovalResult Result;

  bool Cancelled() {
    if (Cancel && Cancel->load(std::memory_order_relaxed)) Result.Cancelled = true;
    return Result.Cancelled;
  }
  void Count() {
    ++Result.EntriesRemoved;
    if (Counter) Counter->fetch_add(1, std::memory_order_relaxed);
  }

  // Removes `name` in `folder` (whose device is `dev`); `shown` is its path for messages.
  bool Remove(int folder, const std::string& name, dev_t dev, const std::string& shown) {
    if (Cancelled()) return false;
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      Result.Error = ErrorText(shown, errno);
      return false;
    }
    // A link, even to a folder, is not S_ISDIR under AT_SYMLINK_NOFOLLOW, so it is unlinked itself
    // and its target is untouched.
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(folder, name.c_str(), 0) != 0) {
        Result.Error = ErrorText(shown, errno);
        return false;
      }
      Count();
      return true;
    }
    // Comparing with the device passed down from the parent catches a mount point; the error stops
    // removal, so the folders above it stay too.
    if (st.st_dev != dev) {
      Result.Error = shown + ": another file system is mounted here; it is left as it is";
      return false;
    }
    {
      TFd inner(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (inner.fd < 0) {
        Result.Error = ErrorText(shown, errno);
        return false;
      }
      struct stat opened {};
      // The folder that was looked at is the one opened (nothing was swapped in between).
      if (fstat(inner.fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        Result.Error = shown + ": changed while it was being removed";
        return false;
      }
      std::vector<std::string> names;
      {
        // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate
        // is listed and inner stays open for the removals below.
        const int listing = dup(inner.fd);
        DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
        if (!dir) {
          if (listing >= 0) close(listing);
          Result.Error = ErrorText(shown, errno);
          return false;
        }
        while (dirent* e = readdir(dir)) {
          if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
          names.emplace_back(e->d_name);
        }
        closedir(dir);
      }
      // Children are removed relative to inner and checked against this folder's device; the first
      // failure returns at once and leaves the rest in place.
      for (const std::string& child : names)
        if (!Remove(inner.fd, child, st.st_dev, shown + "/" + child)) return false;
    }
    if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
      Result.Error = ErrorText(shown, errno);
      return false;
    }
    Count();
    return true;
  }
};

// The deletion time of a .trashinfo: local time, as the trash's readers expect.
std::string DeletionDate() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// A folder that exists (made with mode 0700 when missing), is no link and is ours.
bool EnsurePrivateFolder(const std::string& path, bool mustBeOwn) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // mustBeOwn compares the owner with the real user id, so a folder of that name made by someone
  // else is refused.
  return !mustBeOwn || st.st_uid == getuid();
}

bool EnsureFolderChain(const std::string& path) {
  // Only the folders of the home trash's own path are made here.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

dev_t DeviceOf(const std::string& path, bool& ok) {
  struct stat st {};
  ok = stat(path.c_str(), &st) == 0;
  return st.st_dev;
}

// The top folder of the file system holding `path`'s folder: the highest folder on the
// way up that is still on `dev`.
std::string TopFolderOf(const std::string& path, dev_t dev) {
  // Climbs from the entry's folder while the parent is on the same device: "/mnt/usb/a/b" on a
  // stick mounted at /mnt/usb gives "/mnt/usb"; a parent that cannot be stat'ed also ends the
  // climb.
  std::string top = path.substr(0, path.rfind('/'));
  if (top.empty()) return "/";
  while (true) {
    const size_t slash = top.rfind('/');
    const std::string up = slash == 0 ? "/" : top.substr(0, slash);
    bool ok = false;
    if (DeviceOf(up, ok) != dev || !ok) return top;
    if (up == "/") return up;
    top = up;
  }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

TRemovalResult RemoveForGood(const std::string& root, const std::string& path, const std::atomic<bool>* cancel,
                             std::atomic<uint64_t>* removed) {
  // OpenEntryPlace leaves Folder at -1 whenever it sets Error, so the descriptor alone tells
  // success.
  TEntryPlace place = OpenEntryPlace(root, path);
  if (place.Folder.fd < 0) {
    TRemovalResult r;
    r.Error = place.Error;
    return r;
  }
  struct stat folder {};
  // The parent's device is what a folder entry must share; a folder on another device is a mount
  // point and Remove refuses it.
  if (fstat(place.Folder.fd, &folder) != 0) {
    TRemovalResult r;
    r.Error = ErrorText(path, errno);
    return r;
  }
  TRemover remover{cancel, removed, {}};
  remover.Result.Ok = remover.Remove(place.Folder.fd, place.Name, folder.st_dev, path);
  return remover.Result;
}

std::string TrashInfoEscape(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    // Letters, digits and -_.~/!*'() pass; every other byte, including high bytes of non-UTF-8
    // names, becomes %XX in upper-case hex, so a blank becomes %20.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr("-_.~/!*'()", c) != nullptr;
    // strchr also finds the string's terminating zero, so c != 0 keeps a zero byte from passing as
    // plain.
    if (plain && c != 0) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

TTrashResult MoveToTrash(const std::string& root, const std::string& path) {
  TTrashResult result;
  TEntryPlace place = OpenEntryPlace(root, path);
  if (place.Folder.fd < 0) {
    result.Error = place.Error;
    return result;
  }
  struct stat entry {};
  if (fstatat(place.Folder.fd, place.Name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    result.Error = ErrorText(path, errno);
    return result;
  }
  struct stat folder {};
  fstat(place.Folder.fd, &folder);
  if (S_ISDIR(entry.st_mode) && entry.st_dev != folder.st_dev) {
    result.Error = path + ": a mounted file system is not moved to the trash";
    return result;
  }

  // Which trash: the home trash on the same file system, else the file system's own.
  std::string trash;
  std::string infoPath = path;  // absolute for the home trash, relative to the top folder otherwise
  std::string dataHome;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') dataHome = x;
  else if (const std::string home = HomeFolder(); !home.empty()) dataHome = home + "/.local/share";
  if (!dataHome.empty()) {
    bool ok = false;
    const dev_t dataDev = DeviceOf(dataHome, ok);
    // The home trash is chosen only on the entry's device, since a rename cannot cross file
    // systems; its folders are made here when missing.
    if (ok && dataDev == entry.st_dev && EnsureFolderChain(dataHome + "/Trash")) trash = dataHome + "/Trash";
  }
  if (trash.empty()) {
    const std::string top = TopFolderOf(path, entry.st_dev);
    const std::string uid = std::to_string(getuid());
    struct stat shared {};
    const std::string sharedTrash = JoinPath(top, ".Trash");
    // A shared .Trash counts only when it is a real sticky folder; a link is never used.
    if (lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        EnsurePrivateFolder(sharedTrash + "/" + uid, true))
      trash = sharedTrash + "/" + uid;
    else if (EnsurePrivateFolder(JoinPath(top, ".Trash-" + uid), true))
      trash = JoinPath(top, ".Trash-" + uid);
    if (!trash.empty()) {
      bool ok = false;
      if (DeviceOf(trash, ok) != entry.st_dev || !ok) trash.clear();
    }
    // Path= is then relative to the top folder: top "/mnt/usb" and path "/mnt/usb/a/b" give "a/b";
    // with top "/" only the leading slash is dropped.
    if (!trash.empty()) infoPath = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
  }
  if (trash.empty()) {
    result.Outcome = TTrashOutcome::NoTrash;
    result.Error = path + ": no trash on its file system";
    return result;
  }
  if (!EnsurePrivateFolder(trash + "/files", false) || !EnsurePrivateFolder(trash + "/info", false)) {
    result.Error = trash + ": the trash cannot be used";
    return result;
  }

  // A name free in both halves of the trash: the info file is made first and exclusively,
  // so two programs trashing the same name never take the same slot.
  TFd info;
  std::string trashed;
  const std::string base = place.Name;
  // Candidates are the name itself, then name.2, name.3 and so on up to name.9999, skipping names
  // already present in files/.
  for (int n = 1; n < 10000 && info.fd < 0; ++n) {
    trashed = n == 1 ? base : base + "." + std::to_string(n);
    struct stat taken {};
    if (fstatat(AT_FDCWD, (trash + "/files/" + trashed).c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
    info = TFd(open((trash + "/info/" + trashed + ".trashinfo").c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // EEXIST means another trashing took this slot, so the next number is tried; any other error
    // ends the move.
    if (info.fd < 0 && errno != EEXIST) {
      result.Error = ErrorText(trash + "/info", errno);
      return result;
    }
  }
  if (info.fd < 0) {
    result.Error = trash + ": no free name";
    return result;
  }
  const std::string infoFile = trash + "/info/" + trashed + ".trashinfo";
  const std::string text =
      "[Trash Info]\nPath=" + TrashInfoEscape(infoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  // The info file is written and synced before the entry moves, so a failure here leaves the entry
  // in place and removes the half-made info file.
  if (write(info.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(info.fd) != 0) {
    result.Error = ErrorText(infoFile, errno);
    unlink(infoFile.c_str());
    return result;
  }
  TFd files(open((trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // renameat moves the entry by name relative to its opened parent, so the path is not looked up
  // again; on failure the reserved info file is removed.
  if (files.fd < 0 || renameat(place.Folder.fd, place.Name.c_str(), files.fd, trashed.c_str()) != 0) {
    result.Error = ErrorText(path, errno);
    unlink(infoFile.c_str());
    return result;
  }
  result.Outcome = TTrashOutcome::Moved;
  result.TrashFolder = trash;
  result.TrashedName = trashed;
  return result;
}
