#include "platform/large_memory.h"

#include <sys/mman.h>

#include <new>

namespace farnolia {

void* allocateZeroedBlock(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a hint: without large pages the block works the same with small ones. The first
  // stretch keeps small pages, so that a small job pays only for the rows it writes; a large
  // job fills the rest a large page at a time.
  constexpr std::size_t kSmallPageStretch = std::size_t{2} << 20;
  if (bytes > kSmallPageStretch) {
    madvise(static_cast<char*>(block) + kSmallPageStretch, bytes - kSmallPageStretch, MADV_HUGEPAGE);
  }
#endif
  return block;
}

void freeZeroedBlock(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  munmap(block, bytes == 0 ? 1 : bytes);
}

}  // namespace farnolia
