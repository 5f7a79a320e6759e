#pragma once

// The short form of the benchmarks. CTest runs every benchmark program once with
// FARNOLIA_BENCH_SHORT=1, so that one that stops working fails the tests: the same code on
// smaller sizes (fewer stitches, seeds and iterations, smaller files and pictures). Run by hand
// without the variable, each benchmark measures at its full size.

#include <cstdlib>
#include <string_view>

namespace farnolia::bench {

inline bool shortForm() {
  const char* value = std::getenv("FARNOLIA_BENCH_SHORT");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// The full size, or in the short form the short one.
template <typename T>
T fullOrShort(T full, T brief) {
  return shortForm() ? brief : full;
}

}  // namespace farnolia::bench
