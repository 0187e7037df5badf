#include "http/header_block.h"

#include <gtest/gtest.h>

namespace tolvaren {
namespace {

TEST(HeaderField, FindsTheFirstLineOfTheNameInAnyCase) {
  const std::string block =
      "HTTP/1.1 200 OK\r\ncontent-TYPE:  text/html; charset=GBK \r\nX-Empty:\r\n"
      "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n";
  EXPECT_EQ(header_field(block, "Content-Type"), "text/html; charset=GBK");
  EXPECT_EQ(header_field(block, "set-cookie"), "a=1");
  EXPECT_EQ(header_field(block, "X-Empty"), "");
  EXPECT_EQ(header_field(block, "ETag"), "");
  EXPECT_EQ(header_field(block, "HTTP/1.1 200 OK"), "");
  EXPECT_EQ(header_field("Accept-Ranges: bytes", "Accept-Ranges"), "bytes");  // no line end
  EXPECT_EQ(header_field("", "Accept-Ranges"), "");
}

TEST(ContentTypeCharset, ReadsTheCharsetParameter) {
  const std::pair<const char*, const char*> cases[] = {
      {"text/html; charset=utf-8", "utf-8"},
      {"text/html;CHARSET=\"GB2312\"", "GB2312"},
      {"text/html; q=1; charset = gbk ; x=y", "gbk"},
      {"text/html", ""},
      {"text/html; charset", ""},
      {"", ""},
  };
  for (const auto& [type, charset] : cases) EXPECT_EQ(content_type_charset(type), charset) << type;
}

}  // namespace
}  // namespace tolvaren
