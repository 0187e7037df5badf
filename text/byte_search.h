// The first occurrence of a byte string in a block of memory: the C library's memmem(3) where
// there is one (byte_search_posix.cpp), a Boyer-Moore-Horspool search elsewhere
// (byte_search_win32.cpp). Internal to text/.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvaren {

// A pointer to the first occurrence of `needle` (not empty) in [data, data + size); null when
// there is none.
const void* search_bytes(const char* data, size_t size, std::string_view needle);

}  // namespace tolvaren
