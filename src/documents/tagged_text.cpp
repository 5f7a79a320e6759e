/*
 * Finds and edits tags by plain text search, without building a tree or checking that the text is
 * well formed. findTagPath locates a tag for has, Extract, remove, replace and replaceTag, which
 * then cut or splice at the positions it gives. formatXML and deFormatXML work on whole texts with
 * nextTagAt and nextToken. The free functions serve single tags and whole files, and
 * readFileToString leaves its result in the shared fileString.
 */
#include "documents/tagged_text.h"

#include "common/text_file.h"

#include <vector>

namespace farnolia {

namespace {

const std::string kLineBreak = "\r\n";

// A slash at any position counts, so formatXML's first pass treats a self-closing tag as an end
// tag.
bool holdsSlash(const std::string& text) { return text.find('/') != std::string::npos; }

std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string fileString;

std::string xmlClass::openTag(const std::string& name) { return "<" + name + ">"; }

std::string xmlClass::closeTag(const std::string& name) { return "</" + name + ">"; }

std::string xmlClass::add(const std::string& content, const std::string& name) const {
  return openTag(name) + content + closeTag(name);
}

// A tag without its closing bracket yields the rest of the text as tagText. When no tag is left,
// tagText is emptied and npos returned.
std::size_t xmlClass::nextTagAt(const std::string& text, std::size_t start,
                                std::string& tagText) {
  const auto position = start < text.size() ? text.find('<', start) : std::string::npos;
  if (position == std::string::npos) {
    tagText.clear();
    return std::string::npos;
  }
  const auto end = text.find('>', position);
  tagText = end == std::string::npos ? text.substr(position)
                                     : text.substr(position, end - position + 1);
  return position;
}

// Takes the next piece off the front of text, which is shortened in place. Leading separators are
// skipped, so repeated ones yield no empty pieces, and an empty result means the text is used up.
// The separator must not be empty: it would match at 0, erase nothing and loop forever.
std::string xmlClass::nextToken(std::string& text, const std::string& separator) {
  while (true) {
    if (text.empty() || text == separator) {
      text.clear();
      return {};
    }
    const auto at = text.find(separator);
    if (at == std::string::npos) {
      std::string piece = std::move(text);
      // A moved-from string has an unspecified value, and callers loop until text is empty.
      text.clear();
      return piece;
    }
    if (at == 0) {
      text.erase(0, separator.size());
      continue;
    }
    std::string piece = text.substr(0, at);
    text.erase(0, at + separator.size());
    return piece;
  }
}

// The path is a list of names separated by blanks, outermost first. Each opening tag is sought
// after the one before it, and only this order counts: the closing tags of the outer names are not
// looked at. The positions describe the last name, and closing is its first closing tag after the
// opening one. The tags must match exactly, so one with attributes is not found.
xmlClass::TagPlace xmlClass::findTagPath(const std::string& text, const std::string& tagPath) {
  TagPlace place;
  std::string rest = tagPath;
  std::size_t searchFrom = 0;
  while (!rest.empty()) {
    place.lastName = nextToken(rest, " ");
    const auto opening = text.find(openTag(place.lastName), searchFrom);
    if (opening == std::string::npos) {
      place.found = false;
      place.closed = false;
      return place;
    }
    place.found = true;
    place.opening = opening;
    searchFrom = opening + 1;
    if (rest.empty()) {
      const auto closing = text.find(closeTag(place.lastName), opening + 1);
      place.closed = closing != std::string::npos;
      place.closing = place.closed ? closing : 0;
    }
  }
  return place;
}

bool xmlClass::has(const std::string& text, const std::string& tagPath) const {
  return findTagPath(text, tagPath).found;
}

// An absent, unclosed or empty tag all give an empty text; has tells whether the opening tag is
// there.
std::string xmlClass::Extract(const std::string& text, const std::string& tagPath) const {
  const TagPlace place = findTagPath(text, tagPath);
  if (!place.found || !place.closed) return {};
  const auto contentStart = place.opening + openTag(place.lastName).size();
  if (place.closing < contentStart) return {};
  return text.substr(contentStart, place.closing - contentStart);
}

// Removes the content together with both tags. An unclosed tag leaves the text unchanged, as its
// end is unknown.
std::string xmlClass::remove(const std::string& text, const std::string& tagPath) const {
  const TagPlace place = findTagPath(text, tagPath);
  if (!place.found || !place.closed) return text;
  const auto end = place.closing + closeTag(place.lastName).size();
  return text.substr(0, place.opening) + text.substr(end);
}

// The tags stay and only what lies between them changes. Without a match the content is appended
// in a new tag, while an unclosed tag leaves the text as it is.
std::string xmlClass::replace(const std::string& text, const std::string& content,
                              const std::string& tagPath) const {
  const TagPlace place = findTagPath(text, tagPath);
  if (!place.found) return text + add(content, tagPath);
  if (!place.closed) return text;
  const auto contentStart = place.opening + openTag(place.lastName).size();
  if (place.closing < contentStart) return text;
  return text.substr(0, contentStart) + content + text.substr(place.closing);
}

std::string xmlClass::spliceTag(const std::string& text, const std::string& newTag,
                                const std::string& oldTag, std::size_t position) {
  if (position >= text.size()) return text;
  return text.substr(0, position) + newTag + text.substr(position + oldTag.size());
}

// Changes the caller's text and also returns a copy of it. An unclosed tag has just its opening
// tag renamed.
std::string xmlClass::replaceTag(std::string& text, const std::string& tagPath,
                                 const std::string& newName) const {
  const TagPlace place = findTagPath(text, tagPath);
  if (!place.found) return text;
  // The closing tag goes first so that the opening tag's position still holds.
  if (place.closed) {
    text = spliceTag(text, closeTag(newName), closeTag(place.lastName), place.closing);
  }
  text = spliceTag(text, openTag(newName), openTag(place.lastName), place.opening);
  return text;
}

// Closes gaps in numbered tags while keeping their order: with count 4, the numbers 1, 3 and 4
// become 1, 2 and 3. next never runs ahead of i, so a tag never takes a number still to be
// visited. Tags numbered above count are not touched.
std::string xmlClass::reIncrTags(std::string& text, const std::string& base, int count) const {
  int next = 1;
  for (int i = 1; i <= count; ++i) {
    const std::string name = base + std::to_string(i);
    if (findTagPath(text, name).found) {
      replaceTag(text, name, base + std::to_string(next));
      ++next;
    }
  }
  return text;
}

std::string xmlClass::getXMLHeader() const {
  return "<?xml version=\"1.0\" encoding = \"UTF-8\"?>";
}

// No break is added behind a tag that ends the text.
std::string xmlClass::breakAfterTag(const std::string& text, std::size_t position) {
  const auto end = text.find('>', position);
  if (end == std::string::npos || end + 1 == text.size()) return text;
  return text.substr(0, end + 1) + kLineBreak + text.substr(end + 1);
}

std::string xmlClass::indentText(int depth) {
  return depth > 0 ? std::string(static_cast<std::size_t>(depth) * 4, ' ') : std::string();
}

std::string xmlClass::formatXML(const std::string& text) const {
  std::string work = text;

  // Pass 1: a line break behind every end tag and behind every start tag followed by a start tag.
  std::string currentTag;
  std::size_t current = nextTagAt(work, 0, currentTag);
  while (current != std::string::npos) {
    std::string nextTag;
    std::size_t next = nextTagAt(work, current + currentTag.size(), nextTag);
    if (next == std::string::npos) break;
    const bool currentIsStart = !holdsSlash(currentTag);
    const bool nextIsEnd = holdsSlash(nextTag);
    if (currentIsStart && !nextIsEnd) {
      const auto before = work.size();
      work = breakAfterTag(work, current);
      // The break went in between the two tags, so the next tag's position moves by the growth.
      // The break added behind the next tag below needs no such correction.
      next += work.size() - before;
    }
    if (nextIsEnd) work = breakAfterTag(work, next);
    current = next;
    currentTag = nextTag;
  }

  // Pass 2: indentation by the kinds of neighbouring lines.
  enum class Kind { None, Start, Both, End };
  std::string output;
  int depth = 0;
  Kind previous = Kind::None;
  while (!work.empty()) {
    const std::string line = nextToken(work, kLineBreak);
    if (line.empty()) continue;
    Kind kind = Kind::Start;
    if (line.size() > 1 && line[1] == '/') {
      kind = Kind::End;
    } else if (holdsSlash(line)) {
      kind = Kind::Both;
    }
    // Depth grows only below a lone start tag and shrinks only when an end tag follows a complete
    // line or another end tag. An outer tag around one complete inner element gives depths 0, 1,
    // 0; an end tag directly after its start tag stays level with it.
    if (previous == Kind::Start && kind != Kind::End) {
      ++depth;
    } else if ((previous == Kind::Both || previous == Kind::End) && kind == Kind::End) {
      --depth;
    }
    output += indentText(depth) + line + kLineBreak;
    previous = kind;
  }
  return output;
}

// Joins the lines again and drops whatever precedes the first tag on each, which removes the
// indentation but also any text there. Lines without a tag are kept whole.
std::string xmlClass::deFormatXML(const std::string& text) const {
  std::string work = text;
  std::string result;
  while (!work.empty()) {
    std::string line = nextToken(work, kLineBreak);
    const auto firstTag = line.find('<');
    if (firstTag != std::string::npos && firstTag > 0) line.erase(0, firstTag);
    result += line;
  }
  return result;
}

std::string xmlClass::addXML(const std::string& text, const std::string& content,
                             const std::string& name) const {
  return text + add(content, name);
}

// The content parameter is ignored here and in removeXML; it gives them the same parameter list as
// replaceXML.
std::string xmlClass::extractXML(const std::string& text, const std::string& /*content*/,
                                 const std::string& tagPath) const {
  return Extract(text, tagPath);
}

std::string xmlClass::removeXML(const std::string& text, const std::string& /*content*/,
                                const std::string& tagPath) const {
  return remove(text, tagPath);
}

std::string xmlClass::replaceXML(const std::string& text, const std::string& content,
                                 const std::string& tagPath) const {
  return replace(text, content, tagPath);
}

// Any mode other than "inline" puts the value on a line of its own.
std::string makeTag(const std::string& value, const std::string& name, const std::string& mode) {
  const std::string separator = mode == "inline" ? " " : kLineBreak;
  return "<" + name + ">" + separator + value + separator + "</" + name + ">";
}

// Uses the first opening and the first closing tag of the name in the whole text, and gives an
// empty text if the closing one comes first. Only blanks are trimmed, so a value written by
// makeTag on its own line keeps its line breaks.
std::string extractTag(const std::string& text, const std::string& name) {
  const std::string opening = "<" + name + ">";
  const auto openAt = text.find(opening);
  const auto closeAt = text.find("</" + name + ">");
  if (openAt == std::string::npos || closeAt == std::string::npos) return {};
  const auto contentStart = openAt + opening.size();
  if (closeAt < contentStart) return {};
  return trimBlanks(text.substr(contentStart, closeAt - contentStart));
}

// fileString is cleared first, so it is empty after a failed read. The lines are joined with
// nothing between them, so words on either side of a line break run together.
bool readFileToString(const std::filesystem::path& path) {
  fileString.clear();
  std::vector<std::string> lines;
  if (!readTextLines(path, lines)) return false;
  for (const auto& line : lines) fileString += line;
  return true;
}

}  // namespace farnolia
