// text_file_to_utf8: a list file as Notepad, Excel or an editor saves it reads as the same text.
#include "text/text_file.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvaren {
namespace {

TEST(TextFile, ReadsEachEncodingAPersonsEditorWrites) {
  const std::string text = "GB 50016-2014 建筑\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"UTF-8", text, text},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text, text},
      {"UTF-16 LE", std::string("\xFF\xFE" "G\0B\0 \0" "5\0\xFA\x5E\r\0\n\0", 16), "GB 5建\r\n"},
      {"UTF-16 BE", std::string("\xFE\xFF\0G\0B\0 \0" "5\x5E\xFA\0\r\0\n", 16), "GB 5建\r\n"},
      {"UTF-16 LE, a pair of surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"UTF-16 LE, a lone surrogate and a cut unit", std::string("\xFF\xFE\x3D\xD8" "A\0B", 7),
       "\xEF\xBF\xBD" "A\xEF\xBF\xBD"},
      {"GBK", "GB 50016-2014 \xBD\xA8\xD6\xFE\r\n", "GB 50016-2014 建筑\r\n"},
      {"a NUL ends the text", std::string("GB 1\0GB 2", 9), "GB 1"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_file_to_utf8(c.bytes), c.utf8) << c.what;
}

}  // namespace
}  // namespace tolvaren
