// HugeBlock: 2 MiB-aligned mappings for large blocks, malloc for the rest.
#include "regex/huge_block.h"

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

}  // namespace

HugeBlock::HugeBlock(size_t bytes) : size_(bytes) {
  if (bytes >= kHugePage) {
    // Rounds up to a whole number of huge pages, which holds only because kHugePage is a power of
    // two; for example, 3 MiB becomes 4 MiB.
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    data_ = map_huge_block(length);
    // If the mapping fails, the code falls through to malloc for the exact size, and mapped_ stays
    // 0.
    if (data_ != nullptr) {
      mapped_ = length;
      return;
    }
  }
  // A zero-byte request asks for 1 byte, because malloc(0) may return null, and that would be
  // taken for running out of memory.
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
    // The block's own memory is released before it takes the other's; otherwise that memory would
    // leak.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void HugeBlock::release() {
  if (data_ == nullptr) return;
  // mapped_ picks the matching release routine; a moved-from block has null data_ and returns
  // early.
  if (mapped_ != 0) {
    unmap_huge_block(data_, mapped_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
}

}  // namespace tolvaren
