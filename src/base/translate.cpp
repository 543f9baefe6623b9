#include "base/translate.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>

#include "base/ascii_case.h"
#include "base/mo_catalogue.h"
#include "base/name_codec.h"

namespace {

// The catalogue with its texts decoded once, so that a lookup (one per size painted)
// costs one hash.
struct TLoadedCatalogue {
  explicit TLoadedCatalogue(const std::string& path) : Catalogue(TMoCatalogue::FromFile(path)) {
    for (const auto& [original, translation] : Catalogue.Entries())
      // Texts with a context belong to other components (TranslateUtf8).
      if (original.find('\x04') == std::string_view::npos)
        Texts.emplace(NameFromBytes(original), NameFromBytes(translation));
  }
  TMoCatalogue Catalogue;
  std::unordered_map<std::u16string, std::u16string> Texts;
};

// Replaced whole, never changed in place: a reader holds the one it loaded.
std::atomic<std::shared_ptr<const TLoadedCatalogue>> GCatalogue;

}  // namespace

std::u16string Translate(std::u16string_view builtIn) {
  const std::shared_ptr<const TLoadedCatalogue> loaded = GCatalogue.load(std::memory_order_acquire);
  if (!loaded) return std::u16string(builtIn);
  const auto it = loaded->Texts.find(std::u16string(builtIn));
  return it == loaded->Texts.end() ? std::u16string(builtIn) : it->second;
}

std::string TranslationFile(const std::string& localeFolder, const std::string& languageCode) {
  return localeFolder + "/" + languageCode + "/LC_MESSAGES/quorvel.mo";
}

bool LoadTranslation(const std::string& localeFolder, const std::string& languageCode, std::string* error) {
  if (error) error->clear();
  std::string path = TranslationFile(localeFolder, languageCode);
  // A language code names a folder below the catalogues, nothing else.
  const bool plainCode = !localeFolder.empty() && !languageCode.empty() && languageCode.find('/') == std::string::npos &&
                         languageCode != "." && languageCode != "..";
  // A code is kept in one spelling (pt_BR) while its folder may be spelt another (pt_br).
  if (plainCode && !std::ifstream(path, std::ios::binary)) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(localeFolder, ec), end; !ec && it != end; it.increment(ec))
      if (AsciiEqualNoCase(it->path().filename().string(), languageCode)) {
        path = TranslationFile(localeFolder, it->path().filename().string());
        break;
      }
  }
  if (!plainCode || !std::ifstream(path, std::ios::binary)) {
    UnloadTranslation();
    return false;
  }
  try {
    auto loaded = std::make_shared<const TLoadedCatalogue>(path);
    GCatalogue.store(std::move(loaded), std::memory_order_release);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    UnloadTranslation();
    return false;
  }
}

void UnloadTranslation() { GCatalogue.store(nullptr, std::memory_order_release); }

std::optional<std::string> TranslateUtf8(std::string_view original) {
  const std::shared_ptr<const TLoadedCatalogue> loaded = GCatalogue.load(std::memory_order_acquire);
  if (!loaded) return std::nullopt;
  const auto found = loaded->Catalogue.Find(original);
  if (!found) return std::nullopt;
  return std::string(*found);
}
