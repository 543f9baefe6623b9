// The unprivileged side of the privileged MFT reader (src/main/quorvel_mft_helper.cpp):
// starting it through pkexec, and taking its stream, which is a .MFT dump, either as
// the source of a store or straight into a dump file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/store/ntfs_files.h"

inline constexpr const char* kMftHelperName = "quorvel-mft-helper";

// The helper beside the running executable (a build tree, a portable copy), else the
// installed one (the path the polkit policy names).
std::string MftHelperPath();
// The command that reads `volume` (a block device or the mount point of an NTFS file
// system) with raised rights: pkexec, the helper, the volume.
std::vector<std::string> MftHelperCommand(const std::string& volume);
// The command that writes the administrator's override file with raised rights; the
// values to write go to its standard input (app/config_overrides.h).
std::vector<std::string> OverrideHelperCommand();

// Runs `command` (MftHelperCommand, or the helper alone where this process already has
// the rights) and makes `store` a dump store of its output: the stream is kept in an
// unlinked temporary file that is not on `volumeRoot`'s file system, opened as a dump,
// and the tree is rooted at `volumeRoot` with '/' between names. onProgress gets the
// helper's percent. A cancelled store ends the helper and throws; so does every
// failure, with the helper's own reason when it gave one.
void LoadMftThroughHelper(TNTFS_FILES& store, const std::vector<std::string>& command,
                          const std::u16string& volumeRoot, const std::function<void(int)>& onProgress = {});

// Writes the helper's dump to `fileName` (its folder is created) as an output file
// (platform/output_file.h), put in place only when the helper succeeded, so a failed
// dump never leaves a truncated file. Refuses a file on `volumeRoot`'s own file system. Returns the bytes
// written; throws with the reason.
// `cancelled` answering true ends the helper; the dump then throws and leaves no file.
uint64_t DumpMFTThroughHelper(const std::vector<std::string>& command, const std::string& fileName,
                              const std::string& volumeRoot, const std::function<void(int)>& onProgress = {},
                              const std::function<bool()>& cancelled = {});
