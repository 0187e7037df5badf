// Cookie merging: the table of cookie strings in and out, and the two helpers.
#include "http/cookies.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

struct MergeRow {
  const char* cookies_in;
  const char* new_in;
  const char* cookies_out;
  const char* new_out;
};

class MergeTable : public testing::TestWithParam<MergeRow> {};

TEST_P(MergeTable, WritesBothArgumentsBackAndReturnsTheMergedString) {
  const MergeRow& row = GetParam();
  Text cookies(row.cookies_in);
  Text new_cookies(row.new_in);
  const Text merged = merge_cookies(cookies, new_cookies);
  EXPECT_EQ(cookies.bytes(), row.cookies_out);
  EXPECT_EQ(merged.bytes(), row.cookies_out);
  EXPECT_EQ(new_cookies.bytes(), row.new_out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MergeTable,
    testing::Values(MergeRow{"a=1; b=2", "b=3; d=4", "b=3; d=4; a=1", "b=3;d=4"},
                    MergeRow{"sid=1; x=2", "sid=deleted", "x=2", "sid=deleted"},
                    MergeRow{"", "", "", ""},
                    MergeRow{"", "p=1; q=2", "p=1; q=2", "p=1;q=2"},
                    MergeRow{"a=1; a=2", "", "a=1", ""},
                    MergeRow{"", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
                    MergeRow{"n=hello world", "", "n=helloworld", ""},
                    MergeRow{"sid=1", "SID=2", "SID=2; sid=1", "SID=2"},
                    MergeRow{"sid=1", "sid=DELETED", "sid=DELETED", "sid=DELETED"},
                    MergeRow{"x=1;y=2;", "", "x=1; y=2", ""},
                    MergeRow{"", "a=1;;b=2", "a=1; ; b=2", "a=1;;b=2"},
                    // Full-width spaces (A1 A1) go as well; a deleted old entry is dropped too.
                    MergeRow{"k=\xA1\xA1v; gone=deleted", "", "k=v", ""}));

TEST(MergeCookies, KeepsOrderAcrossManyEntries) {
  std::string old_text, new_text, expected_new, expected_old;
  for (int i = 0; i < 500; ++i) old_text += "o" + std::to_string(i) + "=1;";
  for (int i = 0; i < 500; i += 2) new_text += "o" + std::to_string(i) + "=2;";
  for (int i = 0; i < 500; i += 2) expected_new += "o" + std::to_string(i) + "=2; ";
  for (int i = 1; i < 500; i += 2) expected_old += "o" + std::to_string(i) + "=1; ";
  Text cookies(old_text), new_cookies(new_text);
  merge_cookies(cookies, new_cookies);
  const std::string expected = expected_new + expected_old;
  EXPECT_EQ(cookies.bytes(), expected.substr(0, expected.size() - 2));
}

TEST(CookieName, TakesTheTrimmedTextBeforeTheFirstEquals) {
  EXPECT_EQ(cookie_name("a=b=d").bytes(), "a");
  EXPECT_EQ(cookie_name("flag").bytes(), "flag");
  EXPECT_EQ(cookie_name("=x").bytes(), "");
  EXPECT_EQ(cookie_name(" sid =1").bytes(), "sid");
}

TEST(CookieListed, ComparesNamesByteForByte) {
  const TextArray entries = split_text("a=1;SID=2;flag", ";");
  EXPECT_TRUE(cookie_listed(entries, "SID"));
  EXPECT_TRUE(cookie_listed(entries, "flag"));
  EXPECT_FALSE(cookie_listed(entries, "sid"));
  EXPECT_FALSE(cookie_listed(TextArray(), "a"));
}

}  // namespace
}  // namespace tolvaren
