// Uninitialised memory for the matcher's large arrays. A block of 2 MiB or more is an anonymous
// mapping aligned to 2 MiB and advised for transparent huge pages, so that filling it takes one
// page fault per 2 MiB: where first touching a 4 KiB page is dear (a virtual machine), faulting
// in tens of MiB page by page costs more than the work that fills them. Smaller blocks come from
// malloc. Move-only; the memory is released with the block.
#pragma once

#include <cstddef>

namespace tolvaren {

class HugeBlock {
 public:
  HugeBlock() = default;
  // At least `bytes` bytes; running out of memory is fatal.
  explicit HugeBlock(size_t bytes);
  ~HugeBlock();
  HugeBlock(HugeBlock&& other) noexcept;
  HugeBlock& operator=(HugeBlock&& other) noexcept;
  HugeBlock(const HugeBlock&) = delete;
  HugeBlock& operator=(const HugeBlock&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }  // as asked for

 private:
  void release();

  void* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;  // length of the mapping; 0 for a malloc block
};

}  // namespace tolvaren
