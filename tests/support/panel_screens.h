#pragma once

// Display-board screens the tests look for that the program names nowhere (it loads them by
// number from the screen file); the run's, the placement's and the trace's own screens are
// named in their headers.

#include <cstdint>

namespace farnolia {

inline constexpr std::int16_t kHelpScreen = 2;
inline constexpr std::int16_t kMovedAwayScreen = 3;
inline constexpr std::int16_t kMotorsOffScreen = 13;
inline constexpr std::int16_t kBobbinScreen = 32;
inline constexpr std::int16_t kDoneOptionsScreen = 49;
inline constexpr std::int16_t kManualRunningScreen = 54;
inline constexpr std::int16_t kJogScreen = 65;

}  // namespace farnolia
