#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace farnolia {

namespace {

// The size of a large page where the system has them.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundUpToLargePages(std::size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// A block that may take large pages is mapped in whole large pages, so that its last stretch
// can take one too; smaller blocks are mapped as asked.
std::size_t mappedBytes(std::size_t bytes) {
  if (bytes == 0) return 1;
  return bytes > kLargePage ? roundUpToLargePages(bytes) : bytes;
}

void* mapZeroed(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

// Maps `bytes` (whole large pages) starting on a large-page boundary: the system backs a large
// page only where one fits between boundaries, so an unaligned block would lose one at each end.
// Maps a large page more than asked and gives back what lies before and after the aligned block.
char* mapAlignedToLargePages(std::size_t bytes) {
  char* reserved = static_cast<char*>(mapZeroed(bytes + kLargePage));
  const auto address = reinterpret_cast<std::uintptr_t>(reserved);
  const std::size_t head = roundUpToLargePages(address) - address;
  if (head > 0) munmap(reserved, head);
  if (head < kLargePage) munmap(reserved + head + bytes, kLargePage - head);
  return reserved + head;
}

}  // namespace

void* allocateZeroedBlock(std::size_t bytes) {
  const std::size_t mapped = mappedBytes(bytes);
  if (mapped <= kLargePage) return mapZeroed(mapped);
  char* block = mapAlignedToLargePages(mapped);
  // Large pages from the first on: a job that writes into a large page pays for clearing all
  // of it, which costs no more than the faults of the small pages even a job of a few thousand
  // rows fills there.
  adviseLargePages(block, mapped);
  return block;
}

void freeZeroedBlock(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  munmap(block, mappedBytes(bytes));
}

void adviseLargePages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t from = roundUpToLargePages(first);
  const std::uintptr_t to = (first + bytes) / kLargePage * kLargePage;
  // Only a hint: without large pages the memory works the same with small ones.
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace farnolia
