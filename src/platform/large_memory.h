#pragma once

// Large zero-filled blocks for the program's fixed-size tables. The pages come from the system
// untouched and are only backed as rows are written, so a table sized for the largest job costs
// only the pages a job writes into; large pages are asked for where the system offers them, so
// filling a whole table takes few page faults.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace farnolia {

// A zero-filled block of at least `bytes`; throws std::bad_alloc when the system refuses.
void* allocateZeroedBlock(std::size_t bytes);
// Gives back a block of allocateZeroedBlock with the same size (nullptr is ignored).
void freeZeroedBlock(void* block, std::size_t bytes);
// Asks for large pages for the whole large pages inside [start, start + bytes) of anonymous
// memory not yet touched, so that filling them takes a page fault per large page instead of
// one per small page. Only a hint; a stretch of less than a large page is left as it is.
void adviseLargePages(void* start, std::size_t bytes);

// An array of `count` zero-filled elements in such a block; T must be valid as all-zero bytes.
template <typename T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t count)
      : data_(static_cast<T*>(allocateZeroedBlock(count * sizeof(T)))), count_(count) {}
  ~ZeroedArray() { freeZeroedBlock(data_, count_ * sizeof(T)); }
  ZeroedArray(ZeroedArray&& other) noexcept : data_(other.data_), count_(other.count_) {
    other.data_ = nullptr;
    other.count_ = 0;
  }
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    return *this;
  }

  T* get() const { return data_; }
  std::size_t size() const { return count_; }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
};

// A table of Count zero-filled rows that lives until the process ends: its block is taken on
// first use, so a process that never uses the table pays nothing for it, neither at start-up
// nor when the leak checker scans the program's data at exit. Constant-initialised, so it may
// be used from any other static initialiser.
template <typename T, std::size_t Count>
class LazyZeroedTable {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "rows must be valid as all-zero bytes");

 public:
  constexpr LazyZeroedTable() = default;
  LazyZeroedTable(const LazyZeroedTable&) = delete;
  LazyZeroedTable& operator=(const LazyZeroedTable&) = delete;

  T* get() const { return rows_ ? rows_ : allocate(); }
  static constexpr std::size_t size() { return Count; }

 private:
  T* allocate() const {
    rows_ = static_cast<T*>(allocateZeroedBlock(Count * sizeof(T)));
    return rows_;
  }
  mutable T* rows_ = nullptr;
};

}  // namespace farnolia
