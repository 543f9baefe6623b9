#include "treemap/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

#include "platform/output_file.h"

namespace {

struct TPngFailure {
  std::string Message;
};

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<TPngFailure*>(png_get_error_ptr(png))->Message = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng hands its output here. An exception must not cross libpng's C frames, so a
// failed write is kept and reported to libpng as an error, which jumps back to Encode.
struct TPngSink {
  TOutputFile& File;
  std::string Failure;

  bool Write(const png_bytep data, size_t size) noexcept {
    try {
      File.Write({reinterpret_cast<const char*>(data), size});
      return true;
    } catch (const std::exception& e) {
      Failure = e.what();
      return false;
    }
  }
};

void OnPngWrite(png_structp png, png_bytep data, size_t size) {
  auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
  if (!sink->Write(data, size)) png_error(png, sink->Failure.c_str());
}

void OnPngFlush(png_structp) {}

// Everything that may longjmp stays in this function, which owns no C++ objects with
// destructors, so jumping out of libpng skips nothing.
bool Encode(const TTreemapBitmap& bitmap, TPngSink& sink, TPngFailure& failure) {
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
  png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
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
  TOutputFile file(path);
  TPngSink sink{file, {}};
  TPngFailure failure;
  if (!Encode(bitmap, sink, failure)) {
    // The file's own message names it and the system's reason.
    if (!sink.Failure.empty()) throw std::runtime_error(sink.Failure);
    throw std::runtime_error("Could not write " + path + ": " + failure.Message);
  }
  file.Commit();
}
