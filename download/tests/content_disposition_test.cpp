/*
 * Tests for reading a file name from a Content-Disposition header, and for choosing a suggested
 * file name. The name is read quoted or bare, with escaped quotes, any letter case and spacing,
 * and in the charset-tagged filename* form. Percent-encoded and raw GBK names both come back as
 * UTF-8. A second test checks the choice: the server's name, then the address's last segment, then
 * "download".
 */
#include "download/content_disposition.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

// UTF-8 and GBK spellings of "标准" (standard).
#define BIAOZHUN_UTF8 "\xe6\xa0\x87\xe5\x87\x86"
#define BIAOZHUN_GBK "\xb1\xea\xd7\xbc"

// When `expected` is null, the test expects no name at all.
struct DispositionCase {
  const char* header;
  const char* expected;  // nullptr: no name
};

TEST(ContentDisposition, ReadsTheFileNameInEveryCommonSpelling) {
  // filename* wins over filename when it decodes, and a broken filename* falls back to filename.
  // "../x" comes back unchanged here; only suggested_file_name cleans it. An empty quoted name
  // counts as none.
  const DispositionCase cases[] = {
      {"attachment; filename=plain.pdf", "plain.pdf"},
      {"attachment; filename=\"quoted name.pdf\"", "quoted name.pdf"},
      {"attachment; filename=\"semi;colon \\\"q\\\".pdf\"", "semi;colon \"q\".pdf"},
      {"attachment; FILENAME = \"upper.pdf\" ; size=3", "upper.pdf"},
      {"attachment; filename*=UTF-8''" "%E6%A0%87%E5%87%86.pdf", BIAOZHUN_UTF8 ".pdf"},
      {"attachment; filename=\"fallback.pdf\"; filename*=utf-8'zh'%E6%A0%87.pdf", "\xe6\xa0\x87.pdf"},
      {"attachment; filename*=\"UTF-8''quoted%20ext.pdf\"", "quoted ext.pdf"},
      {"attachment; filename*=iso-8859-1''caf%E9.txt", "caf\xc3\xa9.txt"},
      {"attachment; filename*=GBK''%B1%EA%D7%BC.pdf", BIAOZHUN_UTF8 ".pdf"},
      {"attachment; filename*=broken.pdf; filename=ok.pdf", "ok.pdf"},
      {"attachment; filename=%E6%A0%87%E5%87%86.pdf", BIAOZHUN_UTF8 ".pdf"},
      {"attachment; filename=\"" BIAOZHUN_UTF8 ".pdf\"", BIAOZHUN_UTF8 ".pdf"},
      {"attachment; filename=\"" BIAOZHUN_GBK ".pdf\"", BIAOZHUN_UTF8 ".pdf"},
      {"attachment; filename=\"../x\"", "../x"},
      {"attachment", nullptr},
      {"inline; filename=\"\"", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto name = file_name_from_content_disposition(c.header);
    if (c.expected == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.header;
    } else {
      EXPECT_EQ(name.value_or("<none>"), c.expected) << c.header;
    }
  }
}

TEST(SuggestedFileName, PrefersTheServerNameThenTheAddressThenTheFallback) {
  // ".." gives no usable name, so the address's last segment is used instead. The address is
  // percent-decoded and its query dropped. A bare "/" path gives the fallback.
  EXPECT_EQ(suggested_file_name("attachment; filename=\"../x\"", "http://h/a.pdf"), "_x");
  EXPECT_EQ(suggested_file_name("attachment; filename=\"..\"", "http://h/a.pdf"), "a.pdf");
  EXPECT_EQ(suggested_file_name("", "http://h/dir/%E6%A0%87.pdf?x=1"), "\xe6\xa0\x87.pdf");
  EXPECT_EQ(suggested_file_name("", "http://h/"), "download");
  // A server name equal to the fallback is still taken as given.
  EXPECT_EQ(suggested_file_name("attachment; filename=download", "http://h/a.pdf"), "download");
}

}  // namespace
}  // namespace tolvaren
