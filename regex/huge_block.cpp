// HugeBlock: 2 MiB-aligned mappings for large blocks, malloc for the rest.
#include "regex/huge_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "text/huge_pages.h"
#include "text/text.h"

namespace tolvaren {

namespace {

constexpr size_t kHugePage = kHugePageBytes;

[[noreturn]] void out_of_memory() {
  fatal_error("out of memory while preparing a regular-expression subject");
}

// A mapping of `length` bytes (a multiple of kHugePage) that starts on a kHugePage boundary:
// mapped one huge page longer, then trimmed at both ends. Null when the system refuses.
void* map_aligned(size_t length) {
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + length;
  const uintptr_t end = start + length + kHugePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  // Still untouched, so the hint applies before the first fault.
  advise_huge_pages(reinterpret_cast<void*>(aligned), length);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

HugeBlock::HugeBlock(size_t bytes) : size_(bytes) {
  if (bytes >= kHugePage) {
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    data_ = map_aligned(length);
    if (data_ != nullptr) {
      mapped_ = length;
      return;
    }
  }
  data_ = std::malloc(bytes == 0 ? 1 : bytes);
  if (data_ == nullptr) out_of_memory();
}

HugeBlock::~HugeBlock() { release(); }

HugeBlock::HugeBlock(HugeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

HugeBlock& HugeBlock::operator=(HugeBlock&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void HugeBlock::release() {
  if (data_ == nullptr) return;
  if (mapped_ != 0) {
    munmap(data_, mapped_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
}

}  // namespace tolvaren
