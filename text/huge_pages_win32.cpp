// Windows gives large pages only to a process with a special privilege: the advice is a no-op
// and a large block is plain committed memory from VirtualAlloc.
#include <windows.h>

#include "text/huge_pages.h"

namespace tolvaren {

void advise_huge_pages(void* /*data*/, size_t /*size*/) {}

void* map_huge_block(size_t length) {
  return ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmap_huge_block(void* block, size_t /*length*/) { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace tolvaren
