/*
 * Reserves string buffers so that, from kHugePageBufferMinimum on, they carry one spare huge page
 * and huge-page advice before any byte is written; smaller ones reserve plainly.
 */
#include "text/huge_pages.h"

#include <cstdint>

namespace tolvaren {

void reserve_on_huge_pages(std::string& buffer, size_t size) {
  if (size < kHugePageBufferMinimum) {
    buffer.reserve(size);
    return;
  }
  buffer.reserve(size + kHugePageBytes);
  advise_huge_pages(buffer.data(), buffer.capacity());
}

std::string buffer_on_huge_pages(size_t size) {
  std::string buffer;
  reserve_on_huge_pages(buffer, size);
  buffer.resize(size);
  return buffer;
}

}  // namespace tolvaren
