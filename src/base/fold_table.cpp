#include "base/fold_table.h"

#include <cwctype>
#include <fstream>
#include <locale.h>
#include <mutex>
#include <vector>

#include "platform/program_path.h"

namespace {

std::string gUpcaseFolder;

bool ReadUpcaseFile(std::vector<char16_t>& out) {
  const std::string folder = gUpcaseFolder.empty() ? ExecutableFolder() : gUpcaseFolder;
  std::ifstream f(folder + "/upcase.dat", std::ios::binary);
  if (!f) return false;
  std::vector<unsigned char> bytes(131072 + 1);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (f.gcount() != 131072) return false;
  out.resize(65536);
  for (size_t i = 0; i < 65536; ++i)
    out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return true;
}

void SystemUpperCase(std::vector<char16_t>& out) {
  out.resize(65536);
  locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  for (uint32_t c = 0; c < 65536; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      out[c] = static_cast<char16_t>(c);  // surrogates, also our escaped raw bytes
      continue;
    }
    wint_t u = loc ? towupper_l(static_cast<wint_t>(c), loc) : towupper(static_cast<wint_t>(c));
    out[c] = u < 0x10000 ? static_cast<char16_t>(u) : static_cast<char16_t>(c);
  }
  if (loc) freelocale(loc);
}

std::vector<char16_t> DefaultBase() {
  std::vector<char16_t> base;
  if (!ReadUpcaseFile(base)) SystemUpperCase(base);
  return base;
}

// Tables made from volumes, alive while some store holds them.
std::mutex gSharedLock;
std::vector<std::weak_ptr<const TFoldTable>> gShared;

}  // namespace

// Built before main, so that comparisons work in every program and test without a call.
TFoldTable fold_detail::gProcessTable{DefaultBase().data()};

void TFoldTable::Build(const char16_t* base) {
  static const char16_t accented[] =
      u"àáâãäçèéêëìíîïñòóôõöùúûüýÿÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ";
  static const char16_t plain[] = u"aaaaaceeeeiiiinooooouuuuyyaaaaaceeeeiiiinooooouuuuy";
  static_assert(sizeof accented == sizeof plain);
  constexpr size_t n = sizeof accented / sizeof accented[0] - 1;
  for (uint32_t c = 0; c < 65536; ++c) {
    // Only the terminator may fold to 0, whatever a volume's table says.
    char16_t v = c == 0 ? 0 : base[c] != 0 ? base[c] : static_cast<char16_t>(c);
    // Every accented letter folded here lies in Latin-1.
    for (size_t i = 0; v >= 0xC0 && v <= 0xFF && i < n; ++i)
      if (v == accented[i]) {
        v = plain[i];
        break;
      }
    FUnits[c] = v;
  }
  for (char16_t c = u'a'; c <= u'z'; ++c) FUnits[c] = c;
  for (char16_t c = u'A'; c <= u'Z'; ++c) FUnits[c] = static_cast<char16_t>(c - u'A' + u'a');
}

void TFoldTable::FoldString(char16_t* s, size_t len) const {
  for (size_t i = 0; i < len; ++i) s[i] = FUnits[s[i]];
}

int TFoldTable::CompareNames(const char16_t* a, const char16_t* b) const {
  if (a == nullptr) return b == nullptr ? 0 : -1;
  if (b == nullptr) return 1;
  for (;; ++a, ++b) {
    // Most compared names share a prefix; equal units fold alike without a lookup.
    if (*a == *b) {
      if (*a == 0) return 0;
      continue;
    }
    int d = static_cast<int>(FUnits[*a]) - static_cast<int>(FUnits[*b]);
    if (d != 0) return d;
    // Equal folds but one name has ended (a table that folds a unit to 0): the shorter
    // name first, and never a read past either end.
    if (*a == 0 || *b == 0) return *a == 0 ? -1 : 1;
  }
}

PFoldTable SharedFoldTable(const char16_t* upcase) {
  // Volumes formatted by the same system carry the same table: one object for all of
  // them instead of 128 KiB per store. Made before the lock, compared under it.
  auto made = std::make_shared<const TFoldTable>(upcase);
  std::lock_guard<std::mutex> lock(gSharedLock);
  std::erase_if(gShared, [](const std::weak_ptr<const TFoldTable>& w) { return w.expired(); });
  for (const auto& w : gShared)
    if (PFoldTable t = w.lock(); t && t->SameUnits(*made)) return t;
  gShared.push_back(made);
  return made;
}

void InitFoldTable() { fold_detail::gProcessTable.Build(DefaultBase().data()); }

void SetUpcaseFileFolder(const std::string& folder) { gUpcaseFolder = folder; }
