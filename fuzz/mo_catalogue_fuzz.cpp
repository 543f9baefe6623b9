// libFuzzer target for the translation catalogue reader: any bytes must either parse
// or be refused with EMoCatalogueError, never read outside the input; every text found
// must lie inside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/mo_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const TMoCatalogue catalogue(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [original, translation] : catalogue.Entries()) {
      const auto found = catalogue.Find(original);
      if (!found || *found != translation) __builtin_trap();
    }
  } catch (const EMoCatalogueError&) {
  }
  return 0;
}
