/*
 * Turns a treemap into a PNG file. DrawTreemapToFile makes the bitmap, has the renderer draw into
 * it in export mode and writes the file. WriteTreemapImage, the headless path, first builds its
 * own colours from the configuration and gives them the top twelve extensions of freshly built
 * file-type statistics. It then reads the decimal places, fixes the file name and draws through
 * DrawTreemapToFile.
 */
#include "treemap/treemap_image.h"

#include <charconv>
#include <optional>

#include "base/ascii_case.h"
#include "base/output_name.h"
#include "treemap/png_writer.h"

namespace {


// Spaces and tabs are dropped anywhere; any non-ASCII character, empty text, out-of-range value or
// trailing junk gives the fallback: " 2 " gives 2, while "2x" or "" gives `fallback`.
int ConfigInteger(const TConfigValueReader& config, std::string_view key, int fallback) {
  if (!config) return fallback;
  const std::optional<std::u16string> text = config(key);
  if (!text) return fallback;
  std::string ascii;
  for (char16_t c : *text) {
    if (c == u' ' || c == u'\t') continue;
    if (c > 0x7F) return fallback;
    ascii += static_cast<char>(c);
  }
  int v = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  return ec == std::errc() && end == ascii.data() + ascii.size() && !ascii.empty() ? v : fallback;
}

}  // namespace

TImageSize DrawTreemapToFile(TTreemapRenderer& renderer, TTreemapDrawSettings settings, int width,
                             int height, const std::string& fileName, bool headless,
                             const std::function<void(const std::string&)>& reportBitmapError) {
  std::optional<TTreemapBitmap> bitmap;
  try {
    bitmap.emplace(width, height);
  } catch (const EBitmapError& e) {
    if (headless) throw;
    if (reportBitmapError) reportBitmapError(e.what());
    bitmap.emplace(1920, 1080);
  }
  // `settings` is a by-value copy, so forcing export mode (no margin) leaves the caller's settings
  // untouched.
  settings.Export = true;
  renderer.Draw(*bitmap, settings);
  CreateOutputFolder(fileName);
  WritePng(*bitmap, fileName);
  return {bitmap->Width(), bitmap->Height()};
}

std::string TreemapImageFileName(std::string_view given, const std::tm& start) {
  std::string name(given);
  const size_t slash = name.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of('.');
  std::string ext;
  // A dot counts only inside the last path component: "out.v2/map" has no extension and becomes
  // "out.v2/map.png", while "Map.PNG" is kept as given.
  if (dot != std::string::npos && dot >= nameStart) ext = name.substr(dot);
  for (char& c : ext) c = AsciiLower(c);
  if (ext != ".png") {
    if (dot != std::string::npos && dot >= nameStart) name.erase(dot);
    name += ".png";
  }
  return ExpandNamePlaceholders(name, start);
}

std::string WriteTreemapImage(const TTreemapImageOptions& options, const std::tm& startTime,
                              const TTreemapImageSources& sources) {
  // A filter that hides everything leaves nothing to draw: that is a result too, and its
  // picture is the empty background.
  TTreemapColors colors;
  if (sources.Config) colors.LoadTreemapColors(sources.Config);
  TFileTypeStats stats;
  stats.BuildFileTypeStats(sources.m, sources.Filter);
  // Needed before drawing: colouring by size takes slots 0..11 from these twelve extensions.
  colors.SetExtSizesTop12(stats.ExtSizesTop12);

  TValueFormat format;
  format.TreeDecimals = ConfigInteger(sources.Config, "decimalplaces", 1);

  TTreemapRenderer renderer(sources.Tree, sources.m, sources.ds, colors, format);
  renderer.Text = sources.Text;
  TTreemapDrawSettings settings;
  settings.ShowFreeSpace = options.FreeSpace;
  settings.ShowAllocated = options.ShowAllocated;
  settings.ShowNames = true;
  settings.Grayscale = options.Gray;
  settings.Dpi = sources.Dpi;

  const std::string fileName = TreemapImageFileName(options.File, startTime);
  // Headless, so a bitmap that cannot be made throws instead of falling back to 1920 x 1080.
  DrawTreemapToFile(renderer, settings, options.Width, options.Height, fileName, true);
  return fileName;
}
