/*
 * Allocates and addresses a 24-bit pixel buffer stored blue, green, red, with every row padded to
 * a multiple of four bytes. The constructor checks the size and the allocation and zeroes the
 * memory; Pixel, SetPixel and FillRect convert TColor to and from that byte order and clip against
 * the bitmap's bounds.
 */
#include "treemap/treemap_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

TTreemapBitmap::TTreemapBitmap(int width, int height) : FWidth(width), FHeight(height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw EBitmapError("Invalid bitmap size " + std::to_string(width) + "x" +
                       std::to_string(height));
  // Rounds width*3 up to a multiple of four, e.g. width 5 gives 15 bytes, stored as 16.
  FStride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t bytes = FStride * static_cast<size_t>(height);
  if (bytes > kMaxBytes)
    throw EBitmapError("Bitmap too large: " + std::to_string(width) + "x" + std::to_string(height));
  // The nothrow form returns null instead of throwing, so a failed allocation becomes an
  // EBitmapError that names the size.
  FBits.reset(new (std::nothrow) uint8_t[bytes]);
  if (!FBits)
    throw EBitmapError("Not enough memory for a bitmap of " + std::to_string(width) + "x" +
                       std::to_string(height));
  std::memset(FBits.get(), 0, bytes);
}

TColor TTreemapBitmap::Pixel(int x, int y) const {
  // Reads outside the bitmap give 0, which is black.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * 3;
  // Bytes are stored B, G, R, so p[2] holds red.
  return RGBColor(p[2], p[1], p[0]);
}

void TTreemapBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  uint8_t* p = Row(y) + static_cast<size_t>(x) * 3;
  p[0] = static_cast<uint8_t>(GetBValue(c));
  p[1] = static_cast<uint8_t>(GetGValue(c));
  p[2] = static_cast<uint8_t>(GetRValue(c));
}

void TTreemapBitmap::FillRect(int left, int top, int right, int bottom, TColor c) {
  // Clips to the bitmap first: left -5, right 3 fills columns 0..2; an empty or inverted rectangle
  // writes nothing.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, FWidth);
  bottom = std::min(bottom, FHeight);
  if (left >= right || top >= bottom) return;
  const uint8_t b = static_cast<uint8_t>(GetBValue(c)), g = static_cast<uint8_t>(GetGValue(c)),
                r = static_cast<uint8_t>(GetRValue(c));
  for (int y = top; y < bottom; ++y) {
    uint8_t* p = Row(y) + static_cast<size_t>(left) * 3;
    for (int x = left; x < right; ++x, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}
