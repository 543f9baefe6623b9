/*
 * Tests the filter language. ParseFilter turns a text into a TFilters_AND, MatchFilters checks one
 * record against it, and FreeFilters releases it. Most cases match every TSampleStore record by
 * name or by whole path, with size tests on or off. Other tests cover times of day under UTC,
 * records without a parent chain matched through TLazyFullPath, and one parsed filter matched from
 * several threads. The last test covers the wildcard and folded-containment primitives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "query/filter_match.h"
#include "query/filter_parse.h"
#include "sample_store.h"

namespace {

// A 124-character name, the only one past the NAMELEN>100 threshold.
const std::string kLong = std::string(120, 'n') + ".txt";

// Parses the text, matches every record of the sample using the store's own path delimiter, frees
// the filters and returns the matching names.
std::vector<std::string> Matching(const TSampleStore& s, const std::u16string& text, bool wholePath,
                                  bool testSizes = true) {
  TFilters_AND f;
  ParseFilter(text, f, wholePath);
  auto names = s.Names([&](const TMFT_RECORD* r) {
    return MatchFilters(r, f, wholePath, testSizes, s.b.store->PathDelimiter());
  });
  FreeFilters(f);
  return names;
}

// Every sample name except the listed ones, used for cases where a filter should match all but a
// few records.
std::vector<std::string> AllBut(const TSampleStore& s, std::vector<std::string> out) {
  return s.Names([&](const TMFT_RECORD* r) {
    return std::find(out.begin(), out.end(), TSampleStore::Name(r)) == out.end();
  });
}

// "/data" is the root's own name, so it counts as a folder here.
const std::vector<std::string> kFolders = {"Docs",  "Empty",   "Program Files", "System32",
                                           "Temp",  "Videos",  "Windows",       "/data"};

struct Case {
  const char16_t* text;
  bool wholePath;
  std::vector<std::string> names;
};

TEST(MatchFilters, NamePatternsKeywordsAndComparisons) {
  const TSampleStore s;
  // A bare comparison tests size, and A tests allocated size. "*." matches only names without a
  // dot, so "name." misses. Unquoted "Program Files" is two terms, both of which must appear.
  // "temp?" needs exactly one character after temp, which neither Temp nor tempfile has. Accented
  // and unaccented text match each other.
  const Case cases[] = {
      {u"*.mp4", false, {"movie.mp4", "small.mp4"}},
      {u"*.mp4|*.mkv", false, {"clip.MKV", "movie.mp4", "small.mp4"}},
      {u"*.mp4 | *.mkv >1G", false, {"movie.mp4"}},
      {u"*.", false, {"/data", "Docs", "Empty", "Program Files", "README", "System32", "Temp",
                      "Videos", "Windows", "tempfile"}},
      {u"*.mp4 =folders", false, {}},
      {u"=folders", false, kFolders},
      {u"=FOLDER", false, kFolders},
      {u"=dups", false, {".gitignore", "README", "notes.txt"}},
      {u"A>=4K", false, {"/data", "Docs", "Résumé.docx", "System32", "Videos", "Windows",
                         "clip.MKV", "kernel.dll", "movie.mp4", "small.mp4"}},
      {u"S>1.5G", false, {"/data", "Videos", "movie.mp4"}},
      {u"<=1", false, {"Empty", "a|b.txt", "name.", "notes.txt"}},
      {u"NAMELEN>100", false, {kLong}},
      {u"PATHLEN=12", false, {"Videos"}},  // /data/Videos, without its trailing delimiter
      {u"DUPCOUNT>1", false, {".gitignore", "README", "notes.txt"}},
      {u"DUPSIZE>1000", false, {"README"}},
      {u"<2020-01-01", false, {"movie.mp4"}},
      {u"<2020/01/01", false, {"movie.mp4"}},
      {u">=TODAY-7", false, {"kernel.dll", "tempfile", "x.tmp"}},
      {u">NOW-2h", false, {"kernel.dll"}},
      {u">NOW-240", false, {"kernel.dll", "x.tmp"}},
      {u"resume", false, {"Résumé.docx"}},
      {u"RÉSUMÉ.DOCX", false, {"Résumé.docx"}},
      {u"\"Program Files\"", false, {"Program Files"}},
      {u"Program Files", false, {"Program Files"}},  // two terms, both in the name
      {u"\"a|b\"", false, {"a|b.txt"}},
      {u"temp*", false, {"Temp", "tempfile"}},
      {u"temp?", false, {}},
      {u"?.tmp", false, {"x.tmp"}},
      {u"*.gz", false, {"archive.tar.gz"}},
      {u"*.gitignore", false, {".gitignore"}},
      // Size texts that overflow, and malformed dates, are plain text: nothing has them.
      {u">99999999T", false, {}},
      {u">18446744073709551616", false, {}},
      {u"<2024-13-01", false, {}},
      {u"<2024-1", false, {}},
      {u">2021-03-01junk", false, {}},
  };
  // Each case's expected names are sorted, so the order they are written in does not matter.
  for (const auto& c : cases)
    EXPECT_EQ(Matching(s, c.text, c.wholePath), Sorted(c.names)) << NameToBytes(c.text);
}

TEST(MatchFilters, NegationInvertsEachAlternative) {
  const TSampleStore s;
  EXPECT_EQ(Matching(s, u"!*.tmp", false), AllBut(s, {"x.tmp"}));
  EXPECT_EQ(Matching(s, u"!=folders", false), AllBut(s, kFolders));
  // A size text that overflows is plain text that nothing contains, so its negation matches every
  // record.
  EXPECT_EQ(Matching(s, u"!>99999999T", false), AllBut(s, {}));
  EXPECT_EQ(Matching(s, u">0", false), AllBut(s, {"Empty", "notes.txt"}));
  // "*.*" matches every record, including names without a dot.
  EXPECT_EQ(Matching(s, u"*.*", false), AllBut(s, {}));
  EXPECT_EQ(Matching(s, u"!\"Program Files\"", false), AllBut(s, {"Program Files"}));
}

TEST(MatchFilters, WholePathRewritingAndDelimiters) {
  const TSampleStore s;
  // With whole paths, "temp?" matches the Temp folder and everything in it, unlike in name mode. A
  // delimiter in the text makes even name mode match against paths. Expressions between slashes
  // ignore case, as photo.JPG shows. An invalid expression falls back to plain text.
  const Case cases[] = {
      {u"temp*", true, {"Temp", "a|b.txt", "notes.txt", "pic.png", "tempfile", "x.tmp"}},
      {u"temp?", true, {"Temp", "a|b.txt", "notes.txt", "pic.png", "tempfile", "x.tmp"}},
      {u"*.mp4", true, {"movie.mp4", "small.mp4"}},
      {u"\"Program Files\"", true, {"Program Files", "app.exe"}},
      {u"system", true, {"System32", "kernel.dll"}},  // a folder name above counts
      {u"\\Windows\\", false, {"System32", "Windows", "kernel.dll"}},
      {u"Windows/", false, {"System32", "Windows", "kernel.dll"}},
      {u"/data/Videos/*", true, {"Videos", "clip.MKV", "movie.mp4", "small.mp4"}},
      {u"\\data\\videos\\*.mp4", false, {"movie.mp4", "small.mp4"}},
      {u"/\\.(jpg|png)$/", false, {"photo.JPG", "pic.png"}},
      {u"/\\.(jpe?g)$/", false, {"photo.JPG"}},
      {u"/\\.(jpg|png)$/|*.tmp", false, {"photo.JPG", "pic.png", "x.tmp"}},
      {u"/\"Temp/[a-z]\\.\"/", false, {"x.tmp"}},
      {u"/[/", false, {}},  // invalid: the text /[/ is in no path
      // An expression between slashes is matched against names unless whole paths are on.
      {u"/^temp.+$/", false, {"tempfile"}},
      {u"/^temp.+$/", true, {}},
      {u"/^/data/temp/.+$/", true, {"a|b.txt", "notes.txt", "pic.png", "tempfile", "x.tmp"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Matching(s, c.text, c.wholePath), Sorted(c.names)) << NameToBytes(c.text);
}

TEST(MatchFilters, BackslashFiltersFindWindowsAndLinuxPaths) {
  const TSampleStore linuxStore(u"/mnt/win", u'/');
  const TSampleStore windowsStore(u"C:", u'\\');
  for (const auto* s : {&linuxStore, &windowsStore})
    for (const char16_t* text : {u"\\Windows\\", u"/windows/s*", u"\\WINDOWS\\*\\kernel.*"}) {
      auto names = Matching(*s, text, false);
      names.erase(std::remove(names.begin(), names.end(), "Windows"), names.end());
      names.erase(std::remove(names.begin(), names.end(), "System32"), names.end());
      EXPECT_EQ(names, std::vector<std::string>{"kernel.dll"}) << NameToBytes(text);
    }
}

TEST(MatchFilters, WithoutSizeTestsSizesAndFoldersOnlyAlwaysMatch) {
  const TSampleStore s;
  // With size tests off, size terms and the folder-only keyword count as matched, so negating
  // =folders matches nothing. =files still leaves folders out, and NAMELEN is still tested.
  EXPECT_EQ(Matching(s, u">1G", false, false), AllBut(s, {}));
  EXPECT_EQ(Matching(s, u"A<1", false, false), AllBut(s, {}));
  EXPECT_EQ(Matching(s, u"=folders", false, false), AllBut(s, {}));
  EXPECT_EQ(Matching(s, u"!=folders", false, false), std::vector<std::string>{});
  EXPECT_EQ(Matching(s, u"NAMELEN>100", false, false), std::vector<std::string>{kLong});
  EXPECT_EQ(Matching(s, u"=files", false, false), AllBut(s, kFolders));
}

// A single record at a chosen time, matched with the zone set to UTC.
TEST(MatchFilters, TimesOfDay) {
  // Saves TZ so it can be restored after the loop; UtcAt builds times that must read back as the
  // same hour under UTC0.
  const char* oldZone = std::getenv("TZ");
  const std::string saved = oldZone ? oldZone : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  TStoreBuilder b;
  PMFT_RECORD f = b.File(b.root, u"f", 1);
  struct TimeCase {
    int hour, minute;
    const char16_t* text;
    bool match;
  } cases[] = {
      {0, 40, u">12:30", true},     // 12 without p is midnight: 00:30
      {0, 20, u">12:30", false},
      {12, 40, u">12:30p", true},   {12, 20, u">12:30p", false},
      {13, 15, u"=1:15p", true},    {13, 15, u"=1:15:01p", false},
      {1, 15, u"=1:15a", true},     {1, 15, u"=1:15", true},
      {23, 59, u">=11:59:00p", true},
  };
  // Each case moves the single record to its hour and minute on the same day and parses the text
  // afresh.
  for (const auto& c : cases) {
    f->ModifiedDate = UtcAt(2022, 5, 5, c.hour, c.minute);
    TFilters_AND flt;
    bool wp = false;
    ParseFilter(c.text, flt, wp);
    EXPECT_EQ(MatchFilters(f, flt, wp, true), c.match) << NameToBytes(c.text) << " at " << c.hour << ":" << c.minute;
  }
  // Restores the zone, or removes TZ if it was unset, then reapplies it with tzset.
  if (oldZone)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(MatchFilters, LazyPathFromAFolderPathTheWalkHolds) {
  TStoreBuilder b;
  // With no parent, only the lazy path's folder text gives the record a location.
  PMFT_RECORD f = b.File(nullptr, u"kernel.dll", 1);  // not linked: only the name is known
  TFilters_AND flt;
  bool wp = false;
  ParseFilter(u"\\Windows\\", flt, wp);
  // The lazy path is the folder path, then the delimiter, then the record's name, as Get shows
  // after the match.
  TLazyFullPath inWindows(f, u"C:\\Windows\\System32", u'\\');
  EXPECT_TRUE(MatchFilters(flt, wp, true, inWindows));
  EXPECT_EQ(inWindows.Get(), u"C:\\Windows\\System32\\kernel.dll");
  TLazyFullPath elsewhere(f, u"/home/me", u'/');
  EXPECT_FALSE(MatchFilters(flt, wp, true, elsewhere));
  // Plain text without a delimiter searches the whole path when no parent chain exists.
  ParseFilter(u"system", flt, wp);
  TLazyFullPath again(f, u"C:\\Windows\\System32", u'\\');
  EXPECT_TRUE(MatchFilters(flt, wp, true, again));
}

// The directory walk matches one exclude expression from all its workers at once.
TEST(MatchFilters, OneExpressionFromSeveralThreads) {
  const TSampleStore s;
  TFilters_AND flt;
  bool wp = true;
  // Uses an expression, a delimited folder text, a wildcard and a size, so every kind of term is
  // matched concurrently.
  ParseFilter(u"/\\.(jpe?g|png|mp4)$/ | \\windows\\ | *.tmp | >1M", flt, wp);
  std::vector<bool> expected;
  // Single-threaded results are the reference that each of the four threads must reproduce over
  // 500 rounds.
  for (PMFT_RECORD r : s.b.store->FFileList) expected.push_back(MatchFilters(r, flt, wp, true));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 500; ++round)
        for (size_t i = 0; i < s.b.store->FFileList.size(); ++i)
          if (MatchFilters(s.b.store->FFileList[i], flt, wp, true) != expected[i]) ++mismatches;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Eleven sample records match at least one alternative.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), true), 11);
  FreeFilters(flt);
}

TEST(MatchFilters, PrimitivesOnFoldedText) {
  struct {
    const char16_t* pattern;
    const char16_t* subject;
    bool match;
  } cases[] = {
      {u"*", u"", true},          {u"?", u"", false},          {u"a*b*c", u"AxxBxxC", true},
      {u"a*b*c", u"axxbxx", false}, {u"*.mp4", u"X.MP4", true}, {u"***a", u"a", true},
      {u"*a*a*a*a*a*b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {u"c:/w*", u"C:\\Windows", true}, {u"a*a", u"a", false},   {u"a*a", u"aa", true},
      {u"?*?", u"a", false},          {u"abc", u"ABC", true},     {u"ab", u"abc", false},
      {u"*b*", u"abc", true},         {u"*x", u"abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.subject), c.match) << NameToBytes(c.pattern);
  EXPECT_TRUE(ContainsFolded(u"Résumé.docx", u"esume"));
  // An empty needle is found in any text.
  EXPECT_TRUE(ContainsFolded(u"abc", u""));
  EXPECT_FALSE(ContainsFolded(u"ab", u"abc"));
}

}  // namespace
