#include "treemap/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

struct TPngFailure {
  std::string Message;
};

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<TPngFailure*>(png_get_error_ptr(png))->Message = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that may longjmp stays in this function, which owns no C++ objects with
// destructors, so jumping out of libpng skips nothing.
bool Encode(const TTreemapBitmap& bitmap, std::FILE* file, TPngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) {
    failure.Message = "Out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    failure.Message = "Out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Shaded pixels barely compress harder: the fastest level writes a 7680 x 4320 picture
  // about five times faster for about a fifth more bytes.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_set_bgr(png);  // rows hold blue, green, red
  for (int y = 0; y < bitmap.Height(); ++y)
    png_write_row(png, const_cast<png_bytep>(bitmap.Row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const TTreemapBitmap& bitmap, const std::string& path) {
  const std::string temp = path + ".part";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) throw std::runtime_error("Cannot create " + path + ": " + std::strerror(errno));
  TPngFailure failure;
  bool ok = Encode(bitmap, file, failure);
  if (ok && std::fflush(file) != 0) {
    ok = false;
    failure.Message = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    failure.Message = std::strerror(errno);
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    failure.Message = std::strerror(errno);
  }
  if (!ok) {
    std::remove(temp.c_str());
    throw std::runtime_error("Cannot write " + path + ": " + failure.Message);
  }
}
