// What an address must look like before it goes to libcurl: the scheme check and the
// percent-encoding of the bytes a request target cannot carry.
#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// True when `address` begins with "http://" or "https://", the scheme in any case.
bool is_http_address(std::string_view address);

// "/a b/文件.pdf" -> "/a%20b/%E6%96%87%E4%BB%B6.pdf": space, control bytes and bytes from 0x7F
// up percent-encoded; every other byte, "%" of an existing escape included, stays as it is.
// Works on a whole address as well as on a request target.
std::string encode_request_target(std::string_view target);

}  // namespace tolvaren
