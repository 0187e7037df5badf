// The scheme check and the request-target encoder that web_request and the download engine share.
#include <gtest/gtest.h>

#include <string>

#include "http/request_target.h"

namespace tolvaren {
namespace {

TEST(EncodeRequestTarget, EscapesWhatAnAddressCannotCarryAndKeepsTheRest) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"http://h/a b/\xe6\xa0\x87.pdf?q=%20", "http://h/a%20b/%E6%A0%87.pdf?q=%20"},
      {"/x\r\nHost: y", "/x%0D%0AHost:%20y"},
      {std::string("/\0\x1f\x7f\xff", 5), "/%00%1F%7F%FF"},
      {"/!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~", "/!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_request_target(c.in), c.out) << c.in;
}

TEST(IsHttpAddress, TakesHttpAndHttpsInAnyCaseOnly) {
  for (const char* yes : {"http://h/", "HTTPS://h", "hTtP://"}) EXPECT_TRUE(is_http_address(yes)) << yes;
  for (const char* no : {"", "http:/h", "ftp://h", "file:///etc/passwd", " http://h", "https:"}) {
    EXPECT_FALSE(is_http_address(no)) << no;
  }
}

}  // namespace
}  // namespace tolvaren
