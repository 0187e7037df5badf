/*
 * Searches with the standard Boyer-Moore-Horspool searcher and turns std::search's end-of-range
 * result into null, matching memmem's no-match value.
 */
#include <algorithm>
#include <functional>

#include "text/byte_search.h"

namespace tolvaren {

const void* search_bytes(const char* data, size_t size, std::string_view needle) {
  const char* const end = data + size;
  const char* hit =
      std::search(data, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  return hit == end ? nullptr : hit;
}

}  // namespace tolvaren
