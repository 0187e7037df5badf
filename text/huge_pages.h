// Transparent huge pages under large buffers: faulting in tens of MiB 4 KiB at a time costs more
// than the work that fills them (most of all in a virtual machine); one fault per 2 MiB does
// not. The one place that asks the kernel for them. Only advice: where the kernel declines,
// nothing changes.
#pragma once

#include <cstddef>
#include <string>

namespace tolvaren {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;
// Below this a buffer takes few enough faults that huge pages do not pay.
inline constexpr size_t kHugePageBufferMinimum = 4 * kHugePageBytes;

// Advises huge pages for the whole 4 KiB pages inside [data, data + size). It applies to the
// pages that are not yet touched, so call it before filling the memory.
void advise_huge_pages(void* data, size_t size);

// Reserves room for `size` bytes in `buffer`. From kHugePageBufferMinimum on, the room is one
// huge page larger, so that the huge page holding the last bytes lies inside the allocation too,
// and it is advised for huge pages.
void reserve_on_huge_pages(std::string& buffer, size_t size);

// A string of `size` bytes meant to be overwritten, reserved as reserve_on_huge_pages does:
// faulting in a fresh 100 MiB buffer page by page costs more than the work that fills it.
std::string buffer_on_huge_pages(size_t size);

// A fresh mapping of `length` bytes (a multiple of kHugePageBytes) for a large block, on huge
// pages where the system gives them; null when the system refuses. unmap_huge_block returns it.
void* map_huge_block(size_t length);
void unmap_huge_block(void* block, size_t length);

}  // namespace tolvaren
