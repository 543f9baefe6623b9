// What Select Multiple keeps and refuses without its window: the custom folders in the
// configuration and the rule that one chosen source may not lie inside another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ini_file.h"
#include "app/source_list.h"
#include "app/source_overlap.h"
#include "support/temp_folder.h"

TEST(SourceOverlap, AFolderInsideAnotherChosenSourceIsFoundFirstInsideThenOutside) {
  using Pair = std::optional<std::pair<size_t, size_t>>;
  const struct {
    std::vector<std::u16string> paths;
    Pair expected;
  } cases[] = {
      // The drive first, the folder second: the folder is named first.
      {{u"/home", u"/home/me/Music"}, std::pair<size_t, size_t>{1, 0}},
      // The root file system holds everything.
      {{u"/", u"/data"}, std::pair<size_t, size_t>{1, 0}},
      {{u"/data", u"/"}, std::pair<size_t, size_t>{0, 1}},
      // A trailing slash does not matter; the same folder twice is refused.
      {{u"/home/", u"/home/me"}, std::pair<size_t, size_t>{1, 0}},
      {{u"/srv/a", u"/srv/a/"}, std::pair<size_t, size_t>{0, 1}},
      // The slash stops the prefix: a neighbour with a longer name is another folder.
      {{u"/home/me", u"/home/me2"}, std::nullopt},
      {{u"/mnt/a", u"/srv/b", u"/home"}, std::nullopt},
      // Names differing in letter case are different folders here.
      {{u"/data/Photos", u"/data/photos/2024"}, std::nullopt},
      {{u"/media/\u00e9t\u00e9", u"/media/\u00e9t\u00e9/x"}, std::pair<size_t, size_t>{1, 0}},
      {{}, std::nullopt},
      {{u"/only"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& p : c.paths) shown += std::string(p.begin(), p.end()) + " ";
    EXPECT_EQ(FindContainedSource(c.paths), c.expected) << shown;
  }
}

TEST(CustomFolders, SavedFoldersReadBackExactlyAndReplaceTheOldList) {
  TTempFolder t;
  const std::string file = t / "Quorvel.ini";
  {
    std::ofstream(file) << "[CustomFolders]\nNumCustomFolders=3\nCustomFolder1=/old/a\nCustomFolder2=\n"
                           "CustomFolder3=/old/c\n[frmQuorvelMain]\nfontheight4=12\n";
  }
  TIniFile ini(file);
  EXPECT_EQ(LoadUserFolders(ini), (std::vector<std::u16string>{u"/old/a", u"/old/c"}));

  // A line break in a name would end the value and plant a key of its own choosing.
  const std::vector<std::u16string> folders = {u"/data/Fotos 2024", u"/data/line\nNumCustomFolders=99",
                                               u"/data/\u4e2d\u6587", u"/data/semi;colon"};
  SaveUserFolders(ini, folders);
  TIniFile again(file);
  EXPECT_EQ(LoadUserFolders(again), folders);
  EXPECT_EQ(again.ReadString("CustomFolders", "NumCustomFolders", ""), "4");
  EXPECT_FALSE(again.ValueExists("CustomFolders", "CustomFolder5"));
  EXPECT_EQ(again.ReadString("frmQuorvelMain", "fontheight4", ""), "12");

  SaveUserFolders(again, {});
  EXPECT_TRUE(LoadUserFolders(TIniFile(file)).empty());
}

TEST(CustomFolders, AFileThatCannotBeWrittenIsReportedAndTheFoldersStayInMemory) {
  TTempFolder t;
  // Its folder turned into a plain file after loading: even root cannot write it.
  t.Dir("config");
  TIniFile gone(t / "config/Quorvel.ini");
  std::filesystem::remove(t / "config");
  t.File("config", 1);
  EXPECT_THROW(SaveUserFolders(gone, {u"/data"}), std::runtime_error);
  EXPECT_EQ(LoadUserFolders(gone), (std::vector<std::u16string>{u"/data"}));
  // A file that could not be read is not written either, and that is said too.
  TIniFile unreadable(t / "config/Quorvel.ini");
  ASSERT_TRUE(unreadable.ReadOnly());
  EXPECT_THROW(SaveUserFolders(unreadable, {u"/data"}), std::runtime_error);
}
