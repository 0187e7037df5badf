#include "text/web_page_title.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvaren {
namespace {

struct TitleCase {
  std::string head;
  std::string title;
};

TEST(WebPageTitle, GivesTheFirstTitleDecodedAndTidied) {
  const TitleCase cases[] = {
      {"<html><head><title>Log in</title></head>", "Log in"},
      {"<TITLE lang=\"zh\">Error 404</Title >", "Error 404"},
      {"<title>a</title><title>b</title>", "a"},
      {"<titlebar>no</titlebar><title>yes</title>", "yes"},
      {"<title>\n\t  Too   many\r\n  requests \f</title>", "Too many requests"},
      {"<title>A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos;</title>", "A & B <C> \"D\" 'E'"},
      {"<title>&#26631;&#x51C6;&#X7F51;</title>", "\xE6\xA0\x87\xE5\x87\x86\xE7\xBD\x91"},
      {"<title>a&nbsp;&nbsp;b\xC2\xA0 c</title>", "a b c"},
      // Blanks written as references are blanks; control characters go, also C1 ones.
      {"<title>a&#10;b&#9;c&#1;d&#x7F;e&#x85;f</title>", "a b cdef"},
      {"<title>a\x01\x7F\xC2\x85z</title>", "az"},
      {"<title>&#0;&#xD800;&#1114112;&#99999999999999;</title>",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // no such characters
      // What is no reference this program knows stays as it was written.
      {"<title>&copy; &#; &#x; &#12 &AMP; AT&T &</title>", "&copy; &#; &#x; &#12 &AMP; AT&T &"},
      {"<title>\xB1\xEA\xD7\xBC</title>", "\xE6\xA0\x87\xE5\x87\x86"},  // GBK
      {"<title>&#32;</title>", ""},
      {"<title></title>", ""},
      {"<p>no title here</p>", ""},
      {"<title>never closed", ""},
      {"<title", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(web_page_title(c.head), c.title) << testing::PrintToString(c.head);
  }
}

TEST(WebPageTitle, CutsALongTitleOnACharacterBoundary) {
  // "标" takes three bytes: 66 of them fill 198 bytes, and the 67th would pass 200.
  std::string chars;
  for (int i = 0; i < 100; ++i) chars += "\xE6\xA0\x87";
  const std::string title = web_page_title("<title>" + chars + "</title>");
  EXPECT_EQ(title, chars.substr(0, 198));

  const std::string spaced = web_page_title("<title>" + std::string(199, 'x') + " yz</title>");
  EXPECT_EQ(spaced, std::string(199, 'x'));  // no space left at the end of the cut

  const std::string late = std::string(kWebPageHeadBytes, ' ') + "<title>late</title>";
  EXPECT_EQ(web_page_title(late), "");
}

}  // namespace
}  // namespace tolvaren
