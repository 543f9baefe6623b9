/*
 * Maps file names to treemap colours. Each palette slot has a colour, and the first twelve have
 * comma-separated extension lists; anything unmatched goes to kOtherExtensionsSlot.
 * BuildExtensionColorMap turns the lists into a vector of lower-case ".ext" keys, sorted for
 * binary search. When colouring by size, the twelve entries of ExtSizesTop12 choose the slot
 * instead. GetExtensionColor caches the last extension and its colour, and every setter that
 * changes the palette, the lists or the mode clears that cache.
 */
#include "treemap/treemap_colors.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "base/ascii_case.h"
#include "query/file_type_stats.h"

namespace {

struct TDefaultSlot {
  TColor Base;  // 0x00BBGGRR
  double Factor;
  const char16_t* Extensions;
};

// The base colours are brightened or darkened by the factor at run time, so the palette
// is derived by the same HLS arithmetic as every other colour.
const TDefaultSlot kDefaultSlots[12] = {
    {RGBColor(0xDC, 0x72, 0x12), 0.7, u"mp3,ogg,wav,wma"},
    {RGBColor(0xC6, 0xCB, 0x06), 0.7, u"mkv,mp4,mpeg,mpg,mov,ogm,ogv,swf,webm,wmv"},
    {RGBColor(0x1B, 0x93, 0x27), 0.8, u"bmp,gif,jpeg,jpg,pcx,png,tga,tif,tiff"},
    {RGBColor(0x6D, 0x28, 0xA5), 1.0, u"7z,ace,arj,cab,gz,gzip,jar,rar,tar,tgz,z,zip"},
    {RGBColor(0x97, 0x2B, 0x56), 0.9, u"exe"},
    {RGBColor(0x12, 0x7C, 0xDC), 0.9, u"dll"},
    {RGBColor(0x0B, 0x06, 0xCB), 1.6, u"sys"},
    {RGBColor(0x93, 0x1B, 0x87), 1.1, u"txt,log"},
    {RGBColor(0xC4, 0x0D, 0x0D), 0.9, u"vdi,vhd,vhdx,qcow"},
    {RGBColor(0x6C, 0x96, 0x28), 0.7, u"iso,nrg,bin"},
    {RGBColor(0x16, 0xE2, 0xB3), 0.7, u"doc,dot,wbk,docx,xls,xlsx,ppt,pptx,pub"},
    {RGBColor(0x60, 0x3E, 0x15), 1.0, u"msi"},
};
// Used as is for the other-extensions slot, without luminance scaling.
constexpr TColor kOtherColor = 0x484848;


// Lowers ASCII letters before comparing; on a shared prefix the shorter string sorts first.
// Sorting and searching ExtColorsFixed both use this order, so lower_bound stays consistent.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// The extension as it stands in the name: from the last dot, dot included; empty without
// a dot or when longer than the statistics keep. Compared without regard to ASCII case it
// matches exactly what ExtensionKey gives (which only lowers ASCII letters), so the
// lookup needs no lower-cased copy per file.
std::u16string_view RawExtension(std::u16string_view name) {
  // name.size() - dot is the length with the dot: "a.jpeg" gives 5. rfind makes "a.tar.gz" give
  // ".gz".
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || name.size() - dot > TFileTypeStats::kMaxExtensionLength)
    return {};
  return name.substr(dot);
}

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return std::u16string(s.substr(b, e - b));
}

// Any non-ASCII character rejects the text. from_chars must consume everything, so "12x" fails; a
// leading minus parses, and the caller's range check then rejects the value.
std::optional<int64_t> ParseInteger(const std::u16string& text) {
  std::string ascii;
  for (char16_t c : Trim(text)) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  int64_t v = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ec != std::errc() || end != ascii.data() + ascii.size() || ascii.empty()) return std::nullopt;
  return v;
}

// Anything but the six listed words gives nullopt, so the caller keeps its default.
std::optional<bool> ParseBoolean(const std::u16string& text) {
  std::u16string t = Trim(text);
  for (auto& c : t) c = AsciiLower(c);
  if (t == u"true" || t == u"yes" || t == u"y") return true;
  if (t == u"false" || t == u"no" || t == u"n") return false;
  return std::nullopt;
}

}  // namespace

TTM_PALLETE DefaultPalette() {
  TTM_PALLETE p{};
  for (int i = 0; i < 12; ++i) p[i] = ScaleLuminance(kDefaultSlots[i].Base, kDefaultSlots[i].Factor);
  p[kOtherExtensionsSlot] = kOtherColor;
  return p;
}

TTM_PALLETE ColorBlindPalette() {
  return {0xEECC88, 0x99AA44, 0x882233, 0x337711, 0x339999, 0x77CCDD, 0x7766CC,
          0x9944AA, 0x552288, 0x202020, 0x202020, 0x202020, 0x202020};
}

TTM_FILEEXTENSIONS DefaultFileExtensions() {
  TTM_FILEEXTENSIONS lists;
  for (int i = 0; i < 12; ++i) lists[i] = kDefaultSlots[i].Extensions;
  return lists;
}

// A RawExtension result is empty or starts with a dot, so it never equals "*". Colouring by size
// therefore puts every file in the other slot until SetExtSizesTop12 is called.
TTreemapColors::TTreemapColors()
    : tm_pallete(DefaultPalette()), tm_fileextensions(DefaultFileExtensions()),
      ExtSizesTop12(12, u"*") {
  BuildExtensionColorMap();
}

void TTreemapColors::SetPalette(const TTM_PALLETE& palette) {
  tm_pallete = palette;
  ClearColorCache();
}

void TTreemapColors::SetFileExtensions(const TTM_FILEEXTENSIONS& lists) {
  tm_fileextensions = lists;
  BuildExtensionColorMap();
}

void TTreemapColors::SetColorBySize(bool bySize) {
  bColorBySize = bySize;
  ClearColorCache();
}

void TTreemapColors::SetExtSizesTop12(const std::vector<std::u16string>& top12) {
  ExtSizesTop12 = top12;
  // Pads with "*" or truncates, because SlotOfExtension reads exactly indices 0..11.
  ExtSizesTop12.resize(12, u"*");
  ClearColorCache();
}

void TTreemapColors::ClearColorCache() {
  GFC_LastExt = u"*";
  GFC_LastResult = 0;
}

void TTreemapColors::BuildExtensionColorMap() {
  ExtColorsFixed.clear();
  for (int slot = 0; slot < kPaletteSlots; ++slot) {
    std::u16string_view list = tm_fileextensions[slot];
    while (true) {
      const size_t comma = list.find(u',');
      // Empty pieces, from ",," or a trailing comma, are skipped.
      const std::u16string piece = Trim(list.substr(0, comma));
      if (!piece.empty()) {
        // " JPG " becomes ".jpg".
        std::u16string key = u"." + piece;
        for (auto& c : key) c = AsciiLower(c);
        // Inserting at the lower_bound position keeps the vector sorted.
        auto at = std::lower_bound(
            ExtColorsFixed.begin(), ExtColorsFixed.end(), key,
            [](const auto& e, const std::u16string& k) { return CompareNoCase(e.first, k) < 0; });
        // Slots are visited in order, so the first (lowest) slot of a duplicate stays.
        if (at == ExtColorsFixed.end() || CompareNoCase(at->first, key) != 0)
          ExtColorsFixed.insert(at, {std::move(key), slot});
      }
      if (comma == std::u16string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  ClearColorCache();
}

int TTreemapColors::ExtensionSlot(std::u16string_view fileName) const {
  return SlotOfExtension(RawExtension(fileName));
}

int TTreemapColors::SlotOfExtension(std::u16string_view ext) const {
  // The first matching index wins. A file without an extension matches only an empty entry.
  if (bColorBySize) {
    for (int i = 0; i < 12; ++i)
      if (EqualNoCase(ExtSizesTop12[i], ext)) return i;
    return kOtherExtensionsSlot;
  }
  auto at = std::lower_bound(
      ExtColorsFixed.begin(), ExtColorsFixed.end(), ext,
      [](const auto& e, std::u16string_view k) { return CompareNoCase(e.first, k) < 0; });
  // lower_bound gives the first key not less than ext, so an exact case-insensitive match is still
  // needed.
  if (at != ExtColorsFixed.end() && EqualNoCase(at->first, ext)) return at->second;
  return kOtherExtensionsSlot;
}

TColor TTreemapColors::GetExtensionColor(std::u16string_view fileName) {
  const std::u16string_view ext = RawExtension(fileName);
  // The cache holds the extension as last seen; "*" (never an extension) when cleared.
  if (EqualNoCase(GFC_LastExt, ext)) return GFC_LastResult;
  GFC_LastResult = tm_pallete[SlotOfExtension(ext)];
  GFC_LastExt.assign(ext);
  return GFC_LastResult;
}

void TTreemapColors::LoadTreemapColors(const TConfigValueReader& read) {
  const TTM_PALLETE defaults = DefaultPalette();
  const TTM_FILEEXTENSIONS lists = DefaultFileExtensions();
  for (int i = 0; i < kPaletteSlots; ++i) {
    // Each slot falls back to its default first, so an absent or invalid key also undoes earlier
    // customisation.
    tm_pallete[i] = defaults[i];
    if (auto text = read("color" + std::to_string(i)))
      if (auto v = ParseInteger(*text); v && *v >= 0 && *v <= 0xFFFFFF)
        tm_pallete[i] = static_cast<TColor>(*v);
  }
  for (int i = 0; i < 12; ++i) {
    // Keys count from 1: slot 0 reads "tmfileextensions1". A present but empty value leaves the
    // slot with no extensions.
    auto text = read("tmfileextensions" + std::to_string(i + 1));
    tm_fileextensions[i] = text ? *text : lists[i];
  }
  // The other slot never matches by extension, so its list is always emptied.
  tm_fileextensions[kOtherExtensionsSlot].clear();
  // Colouring by size stays on when the key is missing or unparseable.
  bColorBySize = true;
  if (auto text = read("treemapcolorbysize"))
    if (auto v = ParseBoolean(*text)) bColorBySize = *v;
  // Rebuilding also clears the cache, which covers the palette and mode changes made above.
  BuildExtensionColorMap();
}
