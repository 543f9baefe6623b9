// Raised rights on Linux: whether this process may read NTFS volumes directly, and
// restarting the program.
//
// "Elevated" means that the block device of a mounted NTFS file system opens for
// reading (root, or a member of the `disk` group). Quorvel never restarts itself as
// root: where the rights are missing and the user asked for direct reading (`admin`,
// or "always run as administrator"), the privileged helper reads the volume
// (mft_helper_client.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/drive_mounts.h"

// The device the elevation test opens: the first NTFS drive's, else the first drive
// backed by a block device (/dev/...); empty when there is neither.
std::string ElevationTestDevice(const std::vector<TDriveMount>& drives);

// IsElevated with its inputs given: the `runningas` shortcut (checkRunningAs and the
// option's value is exactly "1"), then the open test on ElevationTestDevice. False
// when there is no device to test.
bool IsElevatedWith(bool checkRunningAs, const std::string& runningAsValue,
                    const std::vector<TDriveMount>& drives,
                    const std::function<bool(const std::string&)>& canOpenForReading);

// For this process: the command line's `runningas`, the mounted drives, a real open.
bool IsElevated(bool checkRunningAs);

// Whether `path` (a device or file) opens for reading here.
bool CanOpenForReading(const std::string& path);

// The argument list of a restart: the program, the option arguments exactly as this
// process got them (`runningas` and the rest pass on), then the target if any.
std::vector<std::string> RestartArguments(const std::string& exe, const std::string& target,
                                          const std::vector<std::string>& optionArgs);
// Starts `exe` anew with `target` and this process's options, as after a configuration
// reset; the caller then ends. False when the new process could not be started.
bool RestartProgram(const std::string& exe, const std::string& target);
