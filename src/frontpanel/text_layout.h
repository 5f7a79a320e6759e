#pragma once

// Fixed-width texts of the display board: titles and footers of 20 characters, key labels of
// two lines of 9 sent as one text of 18.

#include <string>

namespace farnolia {

inline constexpr int kDisplayLineWidth = 20;
inline constexpr int kKeyLabelWidth = 9;
inline constexpr int kKeyLabelLines = 2;

// The text centred in width characters; an odd spare character shows as "~" right before the
// text. A text of width characters or more comes back cut to width.
std::string centerText(const std::string& text, int width);

// The text word-wrapped into lines of width characters, lines 1..lines in order, each padded
// with blanks: exactly lines * width characters. A hyphen may end a line (the first one);
// a word longer than a line keeps its first width characters.
std::string leftJustify(const std::string& text, int width, int lines);

// A key label: two lines of 9 (18 characters). The key number does not change the layout.
std::string formatHDbuttonText(const std::string& text, int key);

}  // namespace farnolia
