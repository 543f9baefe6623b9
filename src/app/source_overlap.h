// Sources that cannot be scanned together: a folder inside a drive or inside another
// chosen folder would be counted twice in one set of results.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The first pair (a, b) in list order, a != b, where the folder of entry a lies inside
// (or is) the folder of entry b: "/home/me" lies inside "/home" and "/", not inside
// "/home/m" or "/home/me2". File names are compared exactly, as the system compares
// them; a trailing slash does not matter.
std::optional<std::pair<size_t, size_t>> FindContainedSource(const std::vector<std::u16string>& paths);
