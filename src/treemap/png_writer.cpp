#include "treemap/png_writer.h"

#include <png.h>

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/output_file.h"
#include "platform/processors.h"
#include "treemap/run_deflate.h"

static_assert(TPngEncoding{}.Filters == PNG_FILTER_PAETH && TPngEncoding{}.Strategy == Z_RLE);

namespace {

// --- pixel data --------------------------------------------------------------------
//
// The picture's compressed data is made in bands of rows, each band filtered and
// deflated on its own, on as many threads as there are processors; the bands' streams
// end on a byte boundary (a sync flush) and follow each other as one zlib stream, whose
// checksum is combined from theirs. A band starts without the previous band's history,
// which costs a few bytes at each of a dozen boundaries. The band size is fixed, so the
// file is the same whatever the number of processors.

constexpr size_t kBandBytes = size_t{8} << 20;  // raw bytes per band, about

struct TBand {
  int First = 0, End = 0;  // rows
  std::vector<uint8_t> Deflated;
  uLong Adler = 1;
  size_t RawBytes = 0;
};

// Left, above, upper left: whichever is closest to left + above - upper left. Written
// without branches, so that the compiler can work on many bytes at once.
inline int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The sum of the filtered bytes taken as signed values: the usual estimate of how well
// a row will compress (smaller is better).
unsigned long Cost(const uint8_t* row, size_t n) {
  unsigned long sum = 0;
  for (size_t i = 0; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
  return sum;
}

// Writes the filter type byte and the filtered row (`cur` filtered against `prev`,
// both red, green, blue) to `out`, choosing among the filters in `mask` the one the
// estimate favours.
void FilterRow(const uint8_t* prev, const uint8_t* cur, size_t n, int mask, std::vector<uint8_t>& trial,
               uint8_t* out) {
  constexpr size_t bpp = 3;
  struct TChoice {
    int Bit;
    uint8_t Type;
  } const choices[] = {{PNG_FILTER_NONE, 0}, {PNG_FILTER_SUB, 1}, {PNG_FILTER_UP, 2},
                       {PNG_FILTER_AVG, 3},  {PNG_FILTER_PAETH, 4}};
  if (!(mask & PNG_ALL_FILTERS)) mask = PNG_FILTER_NONE;
  // With one filter allowed there is nothing to compare: it writes straight to `out`.
  const bool single = !(mask & (mask - 1) & PNG_ALL_FILTERS);
  trial.resize(single ? 0 : n);
  unsigned long best = ~0ul;
  for (const TChoice& c : choices) {
    if (!(mask & c.Bit)) continue;
    uint8_t* t = single ? out + 1 : trial.data();
    // The first pixel has no left neighbour (taken as 0); the loops after it need no test.
    const size_t k = std::min(bpp, n);
    switch (c.Type) {
      case 0:
        std::memcpy(t, cur, n);
        break;
      case 1:
        std::memcpy(t, cur, k);
        for (size_t i = k; i < n; ++i) t[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
        break;
      case 2:
        for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>(cur[i] - prev[i]);
        break;
      case 3:
        for (size_t i = 0; i < k; ++i) t[i] = static_cast<uint8_t>(cur[i] - (prev[i] >> 1));
        for (size_t i = k; i < n; ++i) t[i] = static_cast<uint8_t>(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
        break;
      default:
        for (size_t i = 0; i < k; ++i) t[i] = static_cast<uint8_t>(cur[i] - prev[i]);  // Paeth(0, b, 0) = b
        for (size_t i = k; i < n; ++i)
          t[i] = static_cast<uint8_t>(cur[i] - Paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
    if (single) {
      out[0] = c.Type;
      return;
    }
    const unsigned long cost = Cost(t, n);
    if (cost < best) {
      best = cost;
      out[0] = c.Type;
      std::memcpy(out + 1, t, n);
    }
  }
}

// The row in the file's byte order (red, green, blue); the bitmap holds blue, green, red.
void RgbRow(const uint8_t* bgr, int width, uint8_t* rgb) {
  for (int x = 0; x < width; ++x, bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

void DeflateBand(const TTreemapBitmap& bitmap, const TPngEncoding& encoding, bool last, TBand& band) {
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
  std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes), trial;
  std::vector<uint8_t> raw(static_cast<size_t>(band.End - band.First) * (rowBytes + 1));
  if (band.First > 0) RgbRow(bitmap.Row(band.First - 1), bitmap.Width(), prev.data());
  uint8_t* out = raw.data();
  for (int y = band.First; y < band.End; ++y, out += rowBytes + 1) {
    RgbRow(bitmap.Row(y), bitmap.Width(), cur.data());
    FilterRow(prev.data(), cur.data(), rowBytes, encoding.Filters, trial, out);
    prev.swap(cur);
  }
  band.RawBytes = raw.size();
  band.Adler = adler32_z(1, raw.data(), raw.size());
  if (encoding.RunCoder) {
    band.Deflated.clear();
    DeflateWithRuns(raw, last, band.Deflated);
    return;
  }

  z_stream z{};
  if (deflateInit2(&z, encoding.Level, Z_DEFLATED, -15, 8, encoding.Strategy) != Z_OK)
    throw std::runtime_error("Out of memory");
  band.Deflated.resize(deflateBound(&z, raw.size()) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = band.Deflated.data();
  z.avail_out = static_cast<uInt>(band.Deflated.size());
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const size_t made = band.Deflated.size() - z.avail_out;
  deflateEnd(&z);
  if (result != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::runtime_error("Compression failed");
  band.Deflated.resize(made);
}

// The bands of the picture, compressed; the first carries the zlib header and the last
// the checksum, so together they are the image data as it goes into the file.
std::vector<TBand> CompressedBands(const TTreemapBitmap& bitmap, const TPngEncoding& encoding) {
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3 + 1;
  const int rowsPerBand = static_cast<int>(std::max<size_t>(1, kBandBytes / rowBytes));
  std::vector<TBand> bands;
  for (int y = 0; y < bitmap.Height(); y += rowsPerBand)
    bands.push_back({y, std::min(bitmap.Height(), y + rowsPerBand), {}, 1, 0});

  const int threads = std::min<int>(UsableProcessorCount(), static_cast<int>(bands.size()));
  std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
  auto work = [&](int t) {
    try {
      for (size_t b = static_cast<size_t>(t); b < bands.size(); b += static_cast<size_t>(threads))
        DeflateBand(bitmap, encoding, b + 1 == bands.size(), bands[b]);
    } catch (...) {
      failures[static_cast<size_t>(t)] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);

  uLong adler = 1;
  for (const TBand& b : bands) adler = adler32_combine(adler, b.Adler, static_cast<z_off_t>(b.RawBytes));
  // zlib header: deflate with a 32 KiB window; the level field only informs.
  const uint8_t cmf = 0x78;
  const int level = encoding.RunCoder ? 0 : encoding.Level;
  uint8_t flg = static_cast<uint8_t>((level <= 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3) << 6);
  flg = static_cast<uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
  bands.front().Deflated.insert(bands.front().Deflated.begin(), {cmf, flg});
  for (int shift : {24, 16, 8, 0}) bands.back().Deflated.push_back(static_cast<uint8_t>(adler >> shift));
  return bands;
}

// --- the file ----------------------------------------------------------------------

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

// libpng writes the signature, the header and the chunks around the image data made
// above. Everything that may longjmp stays in this function, which owns no C++ objects
// with destructors, so jumping out of libpng skips nothing.
bool Encode(const TTreemapBitmap& bitmap, const std::vector<TBand>& bands, TPngSink& sink,
            TPngFailure& failure) {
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
  png_write_info(png, info);
  static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
  for (const TBand& b : bands) png_write_chunk(png, kIdat, b.Deflated.data(), b.Deflated.size());
  png_write_chunk(png, kIend, nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const TTreemapBitmap& bitmap, const std::string& path, const TPngEncoding& encoding) {
  TOutputFile file(path);
  std::vector<TBand> bands;
  try {
    bands = CompressedBands(bitmap, encoding);
  } catch (const std::exception& e) {
    throw std::runtime_error("Could not write " + path + ": " + e.what());
  }
  TPngSink sink{file, {}};
  TPngFailure failure;
  if (!Encode(bitmap, bands, sink, failure)) {
    // The file's own message names it and the system's reason.
    if (!sink.Failure.empty()) throw std::runtime_error(sink.Failure);
    throw std::runtime_error("Could not write " + path + ": " + failure.Message);
  }
  file.Commit();
}
