/*
 * Checks trim_blanks against a table: spaces, tabs, CR and LF go from both ends only, while inner
 * blanks and NUL bytes stay.
 */
#include "text/trim.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

TEST(TrimBlanks, DropsSpacesTabsAndLineEndsAtBothEndsOnly) {
  struct Case {
    // A string_view with an explicit length keeps embedded NUL bytes, so one case can hold them.
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"a", "a"},
      {"  key = value \r", "key = value"},
      {"\ttitle\tlink\t", "title\tlink"},
      {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},  // a NUL is not a blank
  };
  for (const Case& c : cases) EXPECT_EQ(trim_blanks(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace tolvaren
