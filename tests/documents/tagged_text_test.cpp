/*
 * Checks functions that look up and edit XML-like text by searching for tags, without parsing it.
 * A path is a list of names separated by blanks: each opening tag is searched for after the one
 * before, and the element ends at the first closing tag of the last name. Results come back as new
 * text, but replaceTag and reIncrTags also change the caller's string, and readFileToString leaves
 * the file's text in the global fileString.
 */
#include "documents/tagged_text.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace farnolia {
namespace {

const xmlClass xml;

struct LookupRow {
  const char* text;
  const char* path;
  const char* extracted;
  const char* removed;
};

// Extract and remove find the same element, so one table covers both.
TEST(TaggedText, ExtractAndRemoveFindTheElementOfThePath) {
  // The search runs forward, so the path ROOT QTY finds a QTY behind the closed ROOT but not one
  // in front of it. For the nested A, the first closing tag belongs to the inner element, which
  // cuts the outer one in two.
  const LookupRow rows[] = {
      {"<A>1</A><A>2</A>", "A", "1", "<A>2</A>"},                    // the first element wins
      {"<A> 1 </A>", "A", " 1 ", ""},                                // content untrimmed
      {"<QTY>3</QTY>", "qty", "", "<QTY>3</QTY>"},                   // case counts
      {"x\r\n<ROOT><QTY>3</QTY></ROOT>\r\ny", "ROOT QTY", "3", "x\r\n<ROOT></ROOT>\r\ny"},
      {"<ROOT></ROOT><QTY>4</QTY>", "ROOT QTY", "4", "<ROOT></ROOT>"},  // nesting not checked
      {"<QTY>4</QTY><ROOT></ROOT>", "ROOT QTY", "", "<QTY>4</QTY><ROOT></ROOT>"},
      {"  <A>1</A>", "  A", "1", "  "},                              // leading blanks of a path
      {"<A><A>1</A>2</A>", "A", "<A>1", "2</A>"},                    // cut at the inner close
      {"<A>1", "A", "", "<A>1"},                                     // no closing tag
      {"<A>1</A>", "", "", "<A>1</A>"},                              // empty path
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " / " + row.path);
    EXPECT_EQ(xml.Extract(row.text, row.path), row.extracted);
    EXPECT_EQ(xml.extractXML(row.text, "ignored", row.path), row.extracted);
    EXPECT_EQ(xml.remove(row.text, row.path), row.removed);
    EXPECT_EQ(xml.removeXML(row.text, "ignored", row.path), row.removed);
  }
}

TEST(TaggedText, AddNestsElements) {
  EXPECT_EQ(xml.add("", "QTY"), "<QTY></QTY>");
  EXPECT_EQ(xml.add(xml.add("1", "QTY"), "HEADER"), "<HEADER><QTY>1</QTY></HEADER>");
  EXPECT_EQ(xml.addXML("<A>1</A>", "2", "B"), "<A>1</A><B>2</B>");
}

// A path that is not found is not split when appended: ROOT QTY becomes one tag whose name
// contains the blank, not a QTY inside a ROOT. An element that opens but never closes is neither
// replaced nor appended.
TEST(TaggedText, ReplaceSwapsContentOrAppendsTheWholePath) {
  struct Row {
    const char* text;
    const char* content;
    const char* path;
    const char* result;
  };
  const Row rows[] = {
      {"<ROOT><QTY>3</QTY></ROOT>", "2", "QTY", "<ROOT><QTY>2</QTY></ROOT>"},
      {"<ROOT><QTY>3</QTY></ROOT>", "", "ROOT QTY", "<ROOT><QTY></QTY></ROOT>"},
      {"", "25", "Tension", "<Tension>25</Tension>"},
      {"<A>1</A>", "7", "ROOT QTY", "<A>1</A><ROOT QTY>7</ROOT QTY>"},
      {"<A>1", "7", "A", "<A>1"},  // no closing tag: unchanged
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(xml.replace(row.text, row.content, row.path), row.result);
    EXPECT_EQ(xml.replaceXML(row.text, row.content, row.path), row.result);
  }
}

// Only the first A is renamed. Its closing tag is not required, so an unclosed element still gets
// its new opening tag.
TEST(TaggedText, ReplaceTagRenamesTheCallersText) {
  std::string text = "<R><A>1</A><A>2</A></R>";
  EXPECT_EQ(xml.replaceTag(text, "A", "Bee"), "<R><Bee>1</Bee><A>2</A></R>");
  EXPECT_EQ(text, "<R><Bee>1</Bee><A>2</A></R>");

  std::string unclosed = "<A>1";
  EXPECT_EQ(xml.replaceTag(unclosed, "A", "B"), "<B>1");
  std::string missing = "<A>1</A>";
  EXPECT_EQ(xml.replaceTag(missing, "C", "B"), "<A>1</A>");
}

// The tags are numbered anew in rising order, so FORMAT3 becomes 2 and FORMAT4 becomes 3. With a
// count of 0 the text stays as it is.
TEST(TaggedText, ReIncrTagsClosesGapsInOrder) {
  std::string text = "<ROOT><QTY>3</QTY><FORMAT1>a</FORMAT1><FORMAT3>c</FORMAT3>"
                     "<FORMAT4>d</FORMAT4></ROOT>";
  const std::string before = text;
  std::string unchanged = text;
  EXPECT_EQ(xml.reIncrTags(unchanged, "FORMAT", 0), before);

  EXPECT_EQ(xml.reIncrTags(text, "FORMAT", 4),
            "<ROOT><QTY>3</QTY><FORMAT1>a</FORMAT1><FORMAT2>c</FORMAT2>"
            "<FORMAT3>d</FORMAT3></ROOT>");
  EXPECT_EQ(xml.Extract(text, "FORMAT2"), "c");
}

// An element with plain content stays on one line, while one that holds elements opens a level of
// four blanks; each line ends in CR LF, the last included.
TEST(TaggedText, FormatXmlIndentsAndDeFormatXmlUndoesIt) {
  const std::string oneLine = "<ROOT><QTY>0</QTY><FORMAT1><USER>x</USER></FORMAT1></ROOT>";
  const std::string indented =
      "<ROOT>\r\n"
      "    <QTY>0</QTY>\r\n"
      "    <FORMAT1>\r\n"
      "        <USER>x</USER>\r\n"
      "    </FORMAT1>\r\n"
      "</ROOT>\r\n";
  EXPECT_EQ(xml.formatXML(oneLine), indented);
  EXPECT_EQ(xml.deFormatXML(indented), oneLine);

  // The declaration line is a start line: everything below it moves one level deeper.
  const std::string withHeader = xml.formatXML(xml.getXMLHeader() + "<ROOT><QTY>0</QTY></ROOT>");
  EXPECT_EQ(withHeader, xml.getXMLHeader() + "\r\n    <ROOT>\r\n        <QTY>0</QTY>\r\n    </ROOT>\r\n");
}

// A line without a closing tag counts as the start of a level, so b goes four blanks in and c
// eight, and the empty line is dropped.
TEST(TaggedText, FormatXmlOfTextsWithoutTags) {
  EXPECT_EQ(xml.formatXML(""), "");
  EXPECT_EQ(xml.formatXML("a\r\nb\r\n\r\nc"), "a\r\n    b\r\n        c\r\n");
  EXPECT_EQ(xml.formatXML("<a"), "<a\r\n");  // a "<" without ">" does not fail
}

TEST(TaggedText, HeaderLine) {
  EXPECT_EQ(xml.getXMLHeader(), "<?xml version=\"1.0\" encoding = \"UTF-8\"?>");
}

// The word inline is compared with its case, so Inline gives the form with line breaks. extractTag
// trims blanks but not line breaks, so content from the one-line form comes back as it went in.
TEST(TaggedText, MakeTagAndExtractTag) {
  EXPECT_EQ(makeTag("a", "B", "inline"), "<B> a </B>");
  EXPECT_EQ(makeTag("a", "B", "Inline"), "<B>\r\na\r\n</B>");
  EXPECT_EQ(makeTag("a", "B", ""), "<B>\r\na\r\n</B>");

  struct Row {
    const char* text;
    const char* name;
    const char* value;
  };
  const Row rows[] = {
      {"<Title> Future Use </Title>\r\n", "Title", "Future Use"},
      {"<A> 1 </A>", "A", "1"},
      {"<B>\r\nx\r\n</B>", "B", "\r\nx\r\n"},  // only blanks are trimmed
      {"<A>1", "A", ""},
      {"1</A>", "A", ""},
      {"</A><A>1", "A", ""},  // closing tag first
      {"<a>1</a>", "A", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(extractTag(row.text, row.name), row.value);
  }
}

TEST(TaggedText, ReadFileToStringJoinsLinesWithoutBreaks) {
  TempFolder folder;
  EXPECT_TRUE(readFileToString(folder.write("two.xml", "<A>\r\n1</A>\r\n")));
  EXPECT_EQ(fileString, "<A>1</A>");
  EXPECT_TRUE(readFileToString(folder.write("cr.xml", "<A>\r1\r</A>")));
  EXPECT_EQ(fileString, "<A>1</A>");
  EXPECT_TRUE(readFileToString(folder.write("empty.xml", "")));
  EXPECT_EQ(fileString, "");

  // The empty file has left fileString empty, so stale text is needed to show that a failed read
  // clears it.
  fileString = "stale";
  EXPECT_FALSE(readFileToString(folder / "missing.xml"));
  EXPECT_EQ(fileString, "");
}

}  // namespace
}  // namespace farnolia
