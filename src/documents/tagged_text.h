#pragma once

// Tagged text: elements written as "<name>content</name>", nested by standing inside another
// element's content. No attributes; names compare exactly (case counts); nothing checks that a
// text is well formed.
//
// A tag path is one or more names separated by blanks ("ROOT QTY"). It is looked up name after
// name, each search starting just behind the opening tag found for the previous name, so the
// path does not check nesting; the closing tag is the first one of the last name after its
// opening tag.

#include <filesystem>
#include <string>

namespace farnolia {

class xmlClass {
 public:
  // "<name>content</name>", the name used unchanged.
  std::string add(const std::string& content, const std::string& name) const;
  // Whether the path finds an element (its opening tag).
  bool has(const std::string& text, const std::string& tagPath) const;
  // The untrimmed content of the element the path finds; empty when it is missing or has no
  // closing tag.
  std::string Extract(const std::string& text, const std::string& tagPath) const;
  // The text with the element cut out, from its opening "<" to its closing ">". A missing
  // element leaves the text unchanged.
  std::string remove(const std::string& text, const std::string& tagPath) const;
  // The element's content replaced. When the path is not found, add(content, tagPath) is
  // appended to the text (the whole path becomes the new tag's name). An element without a
  // closing tag leaves the text unchanged.
  std::string replace(const std::string& text, const std::string& content,
                      const std::string& tagPath) const;
  // The text cut into lines (CR LF) and indented four blanks a level.
  std::string formatXML(const std::string& text) const;
  // Line breaks and the indentation before each line's first tag taken out.
  std::string deFormatXML(const std::string& text) const;
  // Renames the element the path finds (its closing tag too, when it has one); the caller's
  // text is replaced by the result, which is also returned.
  std::string replaceTag(std::string& text, const std::string& tagPath,
                         const std::string& newName) const;
  // Renumbers the elements base1 .. base<count> so that those present are base1, base2, ...
  // in their old order; the caller's text is replaced by the result, which is also returned.
  std::string reIncrTags(std::string& text, const std::string& base, int count) const;
  // The declaration line that heads the XML support files, without a line break.
  std::string getXMLHeader() const;

  std::string addXML(const std::string& text, const std::string& content,
                     const std::string& name) const;
  std::string extractXML(const std::string& text, const std::string& content,
                         const std::string& tagPath) const;
  std::string removeXML(const std::string& text, const std::string& content,
                        const std::string& tagPath) const;
  std::string replaceXML(const std::string& text, const std::string& content,
                         const std::string& tagPath) const;

 private:
  // Where the path's element lies in a text: 0-based positions of its opening and closing tag.
  struct TagPlace {
    bool found = false;
    std::size_t opening = 0;
    bool closed = false;
    std::size_t closing = 0;
    std::string lastName;
  };

  static std::string openTag(const std::string& name);
  static std::string closeTag(const std::string& name);
  // Position of the first "<" at or after start (npos when none); tagText runs from it to the
  // first ">" after it, both included (to the end of the text when no ">" follows).
  static std::size_t nextTagAt(const std::string& text, std::size_t start, std::string& tagText);
  static TagPlace findTagPath(const std::string& text, const std::string& tagPath);
  static std::string breakAfterTag(const std::string& text, std::size_t position);
  static std::string indentText(int depth);
  static std::string nextToken(std::string& text, const std::string& separator);
  static std::string spliceTag(const std::string& text, const std::string& newTag,
                               const std::string& oldTag, std::size_t position);
};

// "<name>", separator, value, separator, "</name>"; the separator is one blank when the mode is
// exactly "inline", else CR LF.
std::string makeTag(const std::string& value, const std::string& name, const std::string& mode);

// The text between the first "<name>" and the first "</name>" of the text, blanks trimmed from
// both ends; empty when either tag is missing or the closing tag stands first.
std::string extractTag(const std::string& text, const std::string& name);

// The text readFileToString fills: a whole file, its lines joined with nothing between them.
extern std::string fileString;

// Empties fileString, then reads the text file line by line into it, dropping the line ends.
// Returns false (fileString stays empty) when the file cannot be read.
bool readFileToString(const std::filesystem::path& path);

}  // namespace farnolia
