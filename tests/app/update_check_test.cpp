// The update check's rules: reading the answer, comparing versions, which pages may be
// opened, and when a check is due.
#include <gtest/gtest.h>

#include "app/update_check.h"

TEST(UpdateCheck, AnswersOfferAnUpdateOnlyForANewerVersionWithAWebPage) {
  const struct {
    const char* Body;
    bool Offers;
  } cases[] = {
      {"VERSION=4.3\nINFOURL=https://example.org/4.3\n", true},  // 4.3 > 4.28 as numbers
      {"VERSION=4.28\nINFOURL=https://example.org/\n", false},
      {"VERSION=4.2\r\nINFOURL=https://example.org/\r\n", false},
      {"VERSION=5\r\nINFOURL=HTTP://example.org/x?a=b=c\r\n", true},
      {"version=9.0\ninfourl=https://example.org/\n", false},  // keys are upper case
      {"VERSION=9.0\n", false},                                 // no page to show
      {"VERSION=9.0\nINFOURL=file:///etc/passwd\n", false},
      {"VERSION=9.0\nINFOURL=javascript:alert(1)\n", false},
      {"VERSION=9.0\nINFOURL=https://exa mple.org/\n", false},
      {"VERSION=9.0\nINFOURL=https://\n", false},
      {"VERSION=9.0\nVERSION=1.0\nINFOURL=https://example.org/\n", false},  // the last counts
      {"VERSION=nine\nINFOURL=https://example.org/\n", false},
      {"VERSION=1.2.3\nINFOURL=https://example.org/\n", false},
      {"<html><body>Not found</body></html>", false},
      {"", false},
      {"\xff\xfe\x00garbage=\x01\x02", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnswerOffersUpdate(ParseUpdateAnswer(c.Body), "4.28"), c.Offers) << c.Body;
  EXPECT_EQ(ParseUpdateAnswer("X=1\nINFOURL=https://a/b=c\n").InfoUrl, "https://a/b=c");
  EXPECT_DOUBLE_EQ(VersionNumber("4.28"), 4.28);
  EXPECT_DOUBLE_EQ(VersionNumber(" 4.3"), 0);
  // The program compares with its own version, which is itself such a number.
  EXPECT_GT(VersionNumber(OwnVersion()), 0);
}

TEST(UpdateCheck, AtMostOnceADayUnlessAskedAndTheFirstOneSaysSo) {
  const std::string address = "https://updates.example/check?p=q";
  // Never checked: due, and marked as the first check.
  auto r = DueUpdateCheck(true, false, 0, 46000, address);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Url, address + "&newinstall=1");
  EXPECT_EQ(r->Day, 46000);
  // The same day again: not due; the next day: due, not marked.
  EXPECT_FALSE(DueUpdateCheck(true, false, 46000, 46000, address));
  r = DueUpdateCheck(true, false, 46000, 46001, address);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Url, address);
  // The option off: only on request, which also ignores the day.
  EXPECT_FALSE(DueUpdateCheck(false, false, 46000, 46001, address));
  EXPECT_TRUE(DueUpdateCheck(false, true, 46000, 46000, address));
  // An address without a query gets one.
  EXPECT_EQ(DueUpdateCheck(true, false, 0, 1, "http://127.0.0.1:9/u")->Url, "http://127.0.0.1:9/u?newinstall=1");
}
