// Totals of sizes that never wrap. Sizes come from untrusted places (a CSV file, a
// damaged volume): a sum that wrapped past 2^64 would show the fullest folder as nearly
// empty, so a total that overflows stays at the largest value instead.
#pragma once

#include <cstdint>
#include <limits>

constexpr uint64_t kSaturatedTotal = std::numeric_limits<uint64_t>::max();

constexpr uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? kSaturatedTotal : sum;
}

constexpr uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? kSaturatedTotal : product;
}

// `total` without `part`, one of the values it was summed from. A saturated total no
// longer knows its parts, so it stays saturated rather than shrink below the truth.
constexpr uint64_t SaturatedLess(uint64_t total, uint64_t part) {
  if (total == kSaturatedTotal) return total;
  return part < total ? total - part : 0;
}
