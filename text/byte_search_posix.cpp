/*
 * Hands the search to the C library's memmem, which returns null when nothing matches.
 */
#include <string.h>

#include "text/byte_search.h"

namespace tolvaren {

const void* search_bytes(const char* data, size_t size, std::string_view needle) {
  return memmem(data, size, needle.data(), needle.size());
}

}  // namespace tolvaren
