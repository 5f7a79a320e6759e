/*
 * Fits text into the fixed number of characters the display board's titles and key labels take.
 * Widths count bytes of the string, and longer text is cut. leftJustify returns its lines as one
 * unbroken string in which each line fills the full width, and formatHDbuttonText applies it with
 * the key label's size.
 */
#include "frontpanel/text_layout.h"

#include <vector>

namespace farnolia {

namespace {

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string padOrCut(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

std::vector<std::string> blankSeparatedWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // Running up to and including the size yields one empty word for an empty text.
  while (start <= text.size()) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string::npos ? text.size() : blank;
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::string centerText(const std::string& text, int width) {
  if (width <= 0) return {};
  const std::size_t limit = static_cast<std::size_t>(width);
  const std::string cut = text.substr(0, limit);
  if (cut.size() >= limit) return cut;
  const std::size_t spare = limit - cut.size();
  const std::string half(spare / 2, ' ');
  // An odd spare place becomes a "~" before the text: "Stop" in width 9 gives two blanks, "~Stop",
  // two blanks.
  return half + (spare % 2 == 1 ? "~" : "") + cut + half;
}

std::string leftJustify(const std::string& text, int width, int lines) {
  if (width <= 0 || lines <= 0) return {};
  const std::size_t lineWidth = static_cast<std::size_t>(width);
  std::string spread = text;
  // Only the first hyphen gets a blank after it, which allows a line break there.
  if (const std::size_t hyphen = spread.find('-'); hyphen != std::string::npos) {
    spread.insert(hyphen + 1, " ");
  }
  std::string done;  // the completed lines, each padded to the width
  std::string current;
  for (std::string word : blankSeparatedWords(trimmed(spread))) {
    if (word.size() > lineWidth) word.resize(lineWidth);
    const std::string joined = trimmed(current + " " + word);
    if (joined.size() > lineWidth) {
      done += padOrCut(current, lineWidth);
      current = word;
    } else {
      current = joined;
    }
  }
  // Lines beyond the limit are cut off. With width 5 and 2 lines, "Four Points" gives "Four
  // Point": "Four" is padded to 5 and "Points" cut to 5.
  return padOrCut(trimmed(done + current), lineWidth * static_cast<std::size_t>(lines));
}

std::string formatHDbuttonText(const std::string& text, int /*key*/) {
  return leftJustify(text, kKeyLabelWidth, kKeyLabelLines);
}

}  // namespace farnolia
