#pragma once

// One screen of the remote front panel as its screen file gives it: 49 text fields. Field 0 is
// the file's name; the others follow the file's keys (see screen_files.h). The screen table
// holds one record per screen handle 0..200.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace farnolia {

inline constexpr std::size_t kScreenFieldCount = 49;
inline constexpr int kLastScreenHandle = 200;

using ScreenRecord = std::array<std::string, kScreenFieldCount>;
using ScreenTable = std::array<std::optional<ScreenRecord>, kLastScreenHandle + 1>;

namespace screenfield {
inline constexpr std::size_t kFileName = 0;
inline constexpr std::size_t kHandle = 1;
inline constexpr std::size_t kScreenName = 2;
inline constexpr std::size_t kScreenMode = 3;
inline constexpr std::size_t kBackColor = 4;
inline constexpr std::size_t kBitmap = 5;
inline constexpr std::size_t kMiddleText = 30;
inline constexpr std::size_t kHeader = 31;
inline constexpr std::size_t kFooter = 32;
// Key n = 1..8.
constexpr std::size_t keyText(int n) { return static_cast<std::size_t>(3 * n + 3); }
constexpr std::size_t keyScreen(int n) { return static_cast<std::size_t>(3 * n + 4); }
constexpr std::size_t keyProc(int n) { return static_cast<std::size_t>(3 * n + 5); }
constexpr std::size_t enable(int n) { return static_cast<std::size_t>(32 + n); }
constexpr std::size_t invert(int n) { return static_cast<std::size_t>(40 + n); }
}  // namespace screenfield

// The screen table, filled by the screen loader; an empty entry has no screen file.
extern ScreenTable kpScreens;

}  // namespace farnolia
