// The treemap picture: 24 bits per pixel, blue, green, red in that byte order, rows
// addressed directly. Shading writes into the rows; the window wraps the same memory
// in a QImage (Format_BGR888) without copying, which is why every row starts on a
// 4-byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "treemap/hls_color.h"

// A bitmap of the requested size could not be made (size out of range, no memory).
class EBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTreemapBitmap {
 public:
  // Largest side accepted; beyond it coordinates stop being exact in single precision
  // long before memory runs out.
  static constexpr int kMaxSide = 65535;
  // Largest pixel memory accepted (2 GiB): more is refused up front rather than left to
  // an allocation that overcommitted memory would let succeed and then kill the process.
  static constexpr size_t kMaxBytes = size_t{1} << 31;

  // Throws EBitmapError when either side is not in 1..kMaxSide, the pixels would take more
  // than kMaxBytes or the memory cannot be had. The pixels start black.
  TTreemapBitmap(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  size_t Stride() const { return FStride; }
  uint8_t* Bits() { return FBits.get(); }
  const uint8_t* Bits() const { return FBits.get(); }
  uint8_t* Row(int y) { return FBits.get() + static_cast<size_t>(y) * FStride; }
  const uint8_t* Row(int y) const { return FBits.get() + static_cast<size_t>(y) * FStride; }

  TColor Pixel(int x, int y) const;
  // Both ignore whatever lies outside the bitmap.
  void SetPixel(int x, int y, TColor c);
  // Fills columns left..right-1 and rows top..bottom-1.
  void FillRect(int left, int top, int right, int bottom, TColor c);

 private:
  int FWidth;
  int FHeight;
  size_t FStride;
  std::unique_ptr<uint8_t[]> FBits;
};
