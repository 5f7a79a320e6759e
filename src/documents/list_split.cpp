/*
 * Cuts a list from front to back through a view of the text, copying just the finished pieces.
 * With ":" the text "a: b" gives "a" and "b", and parts[0] becomes " 2".
 */
#include "documents/list_split.h"

#include <stdexcept>
#include <string_view>

namespace farnolia {

namespace {

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::int16_t splitList(const std::string& text, std::vector<std::string>& parts,
                       const std::string& delimiter) {
  std::string_view rest = trimBlanks(text);
  std::int16_t count = 0;
  while (!rest.empty()) {
    ++count;
    // Place 0 is kept for the count, so a vector of 4 takes 3 pieces.
    if (static_cast<std::size_t>(count) >= parts.size()) {
      throw std::out_of_range("splitList: more pieces than the list has places");
    }
    // An empty delimiter would be found at position 0 each time, so the text stays one piece
    // instead.
    const auto at = delimiter.empty() ? std::string_view::npos : rest.find(delimiter);
    if (at == std::string_view::npos) {
      parts[count] = std::string(rest);
      rest = {};
    } else {
      parts[count] = std::string(trimBlanks(rest.substr(0, at)));
      // The rest resumes after the delimiter's first character.
      rest = trimBlanks(rest.substr(at + 1));
    }
  }
  if (!parts.empty()) parts[0] = " " + std::to_string(count);
  return count;
}

}  // namespace farnolia
