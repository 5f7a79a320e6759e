/*
 * Turns lines of the text documents into values and back. Writers wrap a text with quotedLine;
 * readers strip it with bareLine, which returns a new string, or bareView, which returns a view.
 * numberOfText checks the whole spelling first and converts only then, so a text that merely
 * starts with a number is refused.
 */
#include "documents/document_lines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/number_text.h"
#include "pattern/helpers.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace {

// The cast is needed because std::isdigit is undefined for negative values other than EOF, and a
// plain char may be negative.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

bool spellsNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t wholeStart = at;
  at = skipDigits(text, at);
  std::size_t digits = at - wholeStart;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionStart = ++at;
    at = skipDigits(text, at);
    digits += at - fractionStart;
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "-" and "." fail.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponentStart = at;
    at = skipDigits(text, at);
    if (at == exponentStart) return false;
  }
  return at == text.size();
}

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string quotedLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line += '"';
  line += text;
  line += '"';
  return line;
}

std::string bareLine(const std::string& line) { return blankOutChar(line, "\""); }

// The view points into the caller's characters, so they must outlive it.
std::string_view bareView(std::string_view line) {
  // As find_first_not_of(" \"") and find_last_not_of(" \""), without a search of the two
  // characters for every character of the line.
  const auto blankOrQuote = [](char c) { return c == ' ' || c == '"'; };
  std::size_t first = 0, end = line.size();
  while (first < end && blankOrQuote(line[first])) ++first;
  // Leaving here when nothing remains guarantees a character that stops the backward loop.
  if (first == end) return {};
  while (blankOrQuote(line[end - 1])) --end;
  return line.substr(first, end - first);
}

std::optional<double> numberOfText(std::string_view text) {
  const std::string_view trimmed = trimBlanks(text);
  if (!spellsNumber(trimmed)) return std::nullopt;
  const double value = leadingNumber(trimmed);
  // 1E999 is spelled correctly yet exceeds a double, hence this second test.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace farnolia
