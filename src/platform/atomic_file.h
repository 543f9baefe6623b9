// Whole-file reads and crash-safe replacement of small files (the configuration).
#pragma once

#include <string>
#include <string_view>

// Replaces the file at `path` with `data` so that readers, and the file left after a
// crash or power cut, show either the old content or the new one, never a mixture: the
// data goes to a temporary file beside it, is flushed to the disk, and is then renamed
// over the old file. A symbolic link is followed (the file it names is replaced, the link
// stays); an existing file keeps its permission bits.
// Throws std::runtime_error naming the path and the system's reason; the old file is
// then unchanged and no temporary file is left behind.
void WriteFileAtomically(const std::string& path, std::string_view data);

// Reads the whole file. False (out empty) when it cannot be opened or read; errnoOut, when
// given, receives the reason (ENOENT for a missing file).
bool ReadWholeFile(const std::string& path, std::string& out, int* errnoOut = nullptr);
