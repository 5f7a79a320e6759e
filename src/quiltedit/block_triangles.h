#pragma once

#include <cstdint>

namespace farnolia {

// The triangle type the next triangle operation applies: 5 Diagonal 1, 6 Diagonal 2,
// 7 Criss Cross, 0 none.
extern std::int16_t triangleType;

}  // namespace farnolia
