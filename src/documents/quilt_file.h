#pragma once

#include <cstdint>

namespace farnolia {

// Asks for a quilt file name and writes the whole quilt, with selectionValue stored in every
// block record. Returns true when a file was written. The quilt file writer is not built yet:
// nothing is written and the result is false.
bool saveQuilt(std::int32_t selectionValue);

}  // namespace farnolia
