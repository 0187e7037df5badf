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
      // A NUL is no character a person types: it goes, and the text after it stays.
      {"a NUL inside a year", std::string("GB 50016-201\0" "4\nJGJ 3", 20), "GB 50016-2014\nJGJ 3"},
      {"UTF-16 LE with a NUL unit", std::string("\xFF\xFE" "1\0\0\0" "2\0", 8), "12"},
      // UTF-16 without a byte-order mark (saved by a program that writes none): the zero bytes
      // of its ASCII characters, all on one side of each unit, tell it and its byte order.
      {"UTF-16 LE without a mark", std::string("G\0B\0 \0" "5\0\xFA\x5E\r\0\n\0", 14), "GB 5建\r\n"},
      {"UTF-16 BE without a mark", std::string("\0G\0B\0 \0" "5\x5E\xFA\0\r\0\n", 14), "GB 5建\r\n"},
      {"UTF-16 LE without a mark, one digit", std::string("7\0", 2), "7"},
      {"UTF-8 with two stray NULs is no UTF-16", std::string("GB 50016\0-2014 \0建筑", 22), "GB 50016-2014 建筑"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_file_to_utf8(c.bytes), c.utf8) << c.what;
}

}  // namespace
}  // namespace tolvaren
