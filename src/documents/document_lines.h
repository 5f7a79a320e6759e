#pragma once

// Line rules shared by the program's text documents (quilt, pattern, mirror and snapshot
// files): one value a line, texts between double quotes, numbers bare. Readers blank out the
// quotes and trim the line before they read its value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

// "\"text\"": the text line of a text.
std::string quotedLine(std::string_view text);

// The value of a line: its double quotes blanked out and its blanks trimmed at both ends.
std::string bareLine(const std::string& line);

// The value of a line without copying it: blanks and double quotes trimmed at both ends. For a
// line that holds a number this is what bareLine gives.
std::string_view bareView(std::string_view line);

// The number the whole text spells (blanks around it allowed): an optional sign, digits with at
// most one point, an optional exponent. nullopt when the text is something else or the number
// lies beyond the 64-bit range.
std::optional<double> numberOfText(std::string_view text);

}  // namespace farnolia
