#include "text/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tolvaren {

void advise_huge_pages(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kPage = 4096;
  const auto first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (first + size) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void reserve_on_huge_pages(std::string& buffer, size_t size) {
  if (size < kHugePageBufferMinimum) {
    buffer.reserve(size);
    return;
  }
  buffer.reserve(size + kHugePageBytes);
  advise_huge_pages(buffer.data(), buffer.capacity());
}

}  // namespace tolvaren
