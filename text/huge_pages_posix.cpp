// Huge pages on Linux: madvise(2) with MADV_HUGEPAGE, and mmap(2) for a large block.
#include <sys/mman.h>

#include <cstdint>

#include "text/huge_pages.h"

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

// Starts on a huge-page boundary: mapped one huge page longer, then trimmed at both ends.
void* map_huge_block(size_t length) {
  void* raw = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + length;
  const uintptr_t end = start + length + kHugePageBytes;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  // Still untouched, so the hint applies before the first fault.
  advise_huge_pages(reinterpret_cast<void*>(aligned), length);
  return reinterpret_cast<void*>(aligned);
}

void unmap_huge_block(void* block, size_t length) { munmap(block, length); }

}  // namespace tolvaren
