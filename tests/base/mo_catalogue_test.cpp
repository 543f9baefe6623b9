/*
 * Tests TMoCatalogue against catalogues that msgfmt compiles from a small .po text: it finds plain
 * texts, a text under a context and a plural entry in both byte orders, and it refuses damaged
 * bytes by throwing. Compile writes the .po with a UTF-8 header entry, runs msgfmt and returns the
 * file's bytes. Get32 and Put32 read and write 32-bit words, so the damage cases can find the
 * string tables through the good file's header and then corrupt chosen fields.
 */
#include "base/mo_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace {

// A catalogue as msgfmt makes it, from .po text.
std::string Compile(const TTempFolder& tmp, const std::string& po, const std::string& extra = {}) {
  // The empty msgid with the charset is the catalogue's header entry, which is why Find("") below
  // must give nothing.
  std::ofstream(tmp / "in.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" << po;
  // extra carries options such as the byte order, and the test needs msgfmt on the PATH; a failed
  // run is reported but still reads whatever out.mo holds.
  const std::string cmd = "msgfmt " + extra + " -o " + tmp / "out.mo" + " " + tmp / "in.po";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(tmp / "out.mo", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "文件" appears twice, once under the context "main menu", so a lookup must keep the entry with a
// context apart from the one without.
const char* const kPo =
    "msgid \"扫描\"\nmsgstr \"Scan\"\n\n"
    "msgctxt \"main menu\"\nmsgid \"文件\"\nmsgstr \"File\"\n\n"
    "msgid \"文件\"\nmsgstr \"Files\"\n\n"
    "msgid \"one file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"ein\"\nmsgstr[1] \"viele\"\n";

// Stores v as four little-endian bytes, lowest first, starting at offset at.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + static_cast<size_t>(i)])) << (8 * i);
  return v;
}

}  // namespace

TEST(MoCatalogue, FindsTextsContextsAndTheFirstPluralFormInEitherByteOrder) {
  TTempFolder tmp;
  for (const char* order : {"--endianness=little", "--endianness=big"}) {
    SCOPED_TRACE(order);
    const TMoCatalogue c(Compile(tmp, kPo, order));
    EXPECT_EQ(c.Find("扫描"), "Scan");
    EXPECT_EQ(c.Find("文件"), "Files");
    // As in gettext, a context is joined to its msgid with the byte 0x04.
    EXPECT_EQ(c.Find(std::string("main menu") + '\x04' + "文件"), "File");
    // A plural entry is found by its singular msgid and gives msgstr[0].
    EXPECT_EQ(c.Find("one file"), "ein");
    EXPECT_EQ(c.Find("unknown"), std::nullopt);
    // The header entry is the catalogue's own, not a text.
    EXPECT_EQ(c.Find(""), std::nullopt);
  }
}

TEST(MoCatalogue, DamagedFilesAreRefusedWhole) {
  TTempFolder tmp;
  const std::string good = Compile(tmp, kPo);
  ASSERT_NO_THROW(TMoCatalogue{good});
  // In the .mo header, offset 12 holds where the table of original strings starts; each table
  // entry is a length followed by an offset.
  const uint32_t originals = Get32(good, 12);
  const uint32_t firstLength = Get32(good, originals), firstOffset = Get32(good, originals + 4);
  struct TCase {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"cut inside the header", [](std::string& b) { b.resize(12); }},
      {"cut inside a table", [&](std::string& b) { b.resize(originals + 4); }},
      {"wrong magic number", [](std::string& b) { b[0] = 'x'; }},
      {"unknown major revision", [](std::string& b) { Put32(b, 4, 0x00020000); }},
      {"count beyond the file", [](std::string& b) { Put32(b, 8, 0x10000000); }},
      {"largest count", [](std::string& b) { Put32(b, 8, 0xFFFFFFFF); }},
      {"table offset beyond the file", [](std::string& b) { Put32(b, 16, 0xFFFFFFF0); }},
      {"string offset beyond the file", [&](std::string& b) { Put32(b, originals + 4, 0xFFFFFFF0); }},
      {"string length beyond the file", [&](std::string& b) { Put32(b, originals, 0xFFFFFFF0); }},
      {"string without its NUL", [&](std::string& b) { b[firstOffset + firstLength] = 'x'; }},
      {"last string cut", [](std::string& b) { b.pop_back(); }},
  };
  // Each case damages its own copy of good, so the damages never add up.
  for (const TCase& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    // A damaged file must throw as a whole rather than give a catalogue with some entries missing.
    EXPECT_THROW(TMoCatalogue{bytes}, EMoCatalogueError) << c.what;
  }
  EXPECT_THROW(TMoCatalogue::FromFile(tmp / "missing.mo"), EMoCatalogueError);
}
