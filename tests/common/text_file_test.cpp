/*
 * Checks the way text travels between disk and memory: Windows-1252 bytes with CR LF line ends on
 * disk, UTF-8 lines without line ends in memory. The conversion and the line splitting are tested
 * alone first, then the line source that hands out one line at a time, and last the functions that
 * read and write whole files. The results of splitTextLines serve as the reference for the line
 * source. Failures have to be reported without changing what the caller already holds.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_folder.h"

namespace farnolia {
namespace {

using Lines = std::vector<std::string>;

TEST(Cp1252, EveryByteMapsToOneCharacterAndBack) {
  struct Row {
    const char* disk;
    const char* memory;
  };
  // Windows-1252 assigns no character to byte 0x81. It maps to U+0081 all the same, so that a file
  // holding it can be read and written back without loss.
  const Row rows[] = {
      {"A", "A"},         {"\xE9", "\u00E9"},      {"\x80", "\u20AC"},     {"\x9F", "\u0178"},
      {"\x81", "\u0081"}, {"\xFF", "\u00FF"},      {"\xA0", "\u00A0"},     {"\x96", "\u2013"},
      {"caf\xE9 \x93ok\x94", "caf\u00E9 \u201Cok\u201D"},
      // long runs of ASCII are copied whole, the characters between them converted in place
      {"0123456789abcdef\x80ghijklmnopq\xE9rs", "0123456789abcdef\u20ACghijklmnopq\u00E9rs"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp1252ToUtf8(row.disk), row.memory) << row.disk;
    EXPECT_EQ(utf8ToCp1252(row.memory), row.disk) << row.memory;
  }
  std::string allBytes;
  // The counter is an int because an unsigned char would wrap before reaching 256. The text
  // includes a zero byte, so it has to be passed as a std::string and not as a character pointer.
  for (int byte = 0; byte < 256; ++byte) allBytes += static_cast<char>(byte);
  EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(allBytes)), allBytes);
}

TEST(Cp1252, UnmappableAndMalformedTextBecomesQuestionMarks) {
  struct Row {
    const char* memory;
    const char* disk;
  };
  const Row rows[] = {
      {"\u4E2D", "?"},          // no such character in the code page
      {"\u0080", "?"},          // a C1 control that 1252 assigns to the euro sign
      {"a\xE9z", "a?z"},        // a lone single-byte character in UTF-8 text
      {"\xC3", "?"},            // truncated sequence
      {"\xC0\xAF", "??"},       // overlong form of '/'
      {"\xED\xA0\x80", "???"},  // surrogate
      {"\U0001F600x", "?x"},
      {"0123456789abcdef\xC3", "0123456789abcdef?"},
  };
  for (const auto& row : rows) EXPECT_EQ(utf8ToCp1252(row.memory), row.disk) << row.memory;
}

TEST(SplitTextLines, AcceptsCrLfLfAndCr) {
  struct Row {
    std::string bytes;
    Lines expected;
  };
  // CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. A line
  // end closes a line and does not open another: "a\nb\n" has two lines, "\r\n" has one empty
  // line, and empty input has none.
  const Row rows[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"", {}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"x\ny\r\nz\r", {"x", "y", "z"}},
  };
  for (const auto& row : rows) EXPECT_EQ(splitTextLines(row.bytes), row.expected) << row.bytes;
}

Lines linesOfSource(TextLineSource& source) {
  Lines lines;
  // Each view is copied into a string before next is called again, so the list does not depend on
  // how long a view stays valid.
  for (std::string_view line; source.next(line);) lines.emplace_back(line);
  return lines;
}

// The line source gives the lines splitTextLines gives, from memory and from a file read in
// blocks, line ends astride a block's edge included.
TEST(TextLineSource, HandsOutTheLinesOfMemoryAndOfFiles) {
  TempFolder folder;
  // After 65535 letters a CR is byte number 65536 and the LF that follows is byte 65537, so a
  // reader taking 65536 bytes at a time sees the pair split.
  const std::string block(65535, 'x');
  const std::string texts[] = {
      "a\r\nb\r\n", "a\rb", "a\n\rb", "a\r\r\nb", "", "\r\r\r",
      block + "\r\nnext",         // CR LF astride the first block's edge
      block + "\rnext",           // a lone CR there
      block + "y\r\n" + block,    // LF first in the second block
      std::string(200000, '\r'),  // many empty lines
      // Control bytes (tab, 1, 14, 15) and high bytes beside the line ends, which lie at every
      // place of the eight bytes looked at together.
      "0123456\t89\x01\rab\x0e\x0f" "0123456789abcdef\n\x7f\x80\xff" "01234567\r\n1\n12\n123\n1234\n12345\r\n",
  };
  int n = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(n);
    const Lines expected = splitTextLines(text);
    TextLineSource memory{std::string_view(text)};
    EXPECT_EQ(linesOfSource(memory), expected);
    const auto path = folder.write("t" + std::to_string(n++) + ".txt", text);
    TextLineSource file(path);
    EXPECT_EQ(linesOfSource(file), expected);
    // The loop over next also ends when the source fails, so the end of the lines alone does not
    // prove that everything was read.
    EXPECT_FALSE(file.failed()) << file.error();
    EXPECT_EQ(file.bytesConsumed(), text.size());
    EXPECT_EQ(file.totalBytes(), text.size());
  }
}

TEST(TextLineSource, FailsOnLinesLongerThanItHoldsAndOnFilesItCannotRead) {
  TempFolder folder;
  // The second line is one byte over the limit. The short line before it shows that lines ahead of
  // the failure are still handed out.
  const std::string longLine = "a\n" + std::string(TextLineSource::kMaxTextLineBytes + 1, '7');
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile);
    // The pointer lets one variable hold a source made by either constructor. The memory source
    // gets only a view, so longLine has to outlive it.
    std::unique_ptr<TextLineSource> source =
        fromFile ? std::make_unique<TextLineSource>(folder.write("long.txt", longLine))
                 : std::make_unique<TextLineSource>(std::string_view(longLine));
    EXPECT_EQ(linesOfSource(*source), Lines{"a"});
    EXPECT_TRUE(source->failed());
    EXPECT_NE(source->error().find("longer than 1 MB"), std::string::npos);
  }
  // The limit counts the text without its line end: a line of exactly the maximum length followed
  // by LF still fits.
  const std::string exact = std::string(TextLineSource::kMaxTextLineBytes, '7') + "\n";
  TextLineSource fits(folder.write("exact.txt", exact));
  EXPECT_EQ(linesOfSource(fits).size(), 1u);
  EXPECT_FALSE(fits.failed());

  // A file that cannot be opened is known as failed right after construction, before the first
  // call of next.
  TextLineSource missing(folder / "none.txt");
  EXPECT_TRUE(missing.failed());
  EXPECT_TRUE(linesOfSource(missing).empty());
  TextLineSource directory(folder.path());
  EXPECT_TRUE(directory.failed());
}

TEST(TextFile, WritesWindows1252WithCrLfAndReadsItBack) {
  TempFolder folder;
  const auto path = folder / "star.tpf";
  const Lines lines = {"\"VX PATTERN FORMAT 5.1\"", "caf\u00E9 \u20AC", "", "last"};
  std::string error;
  ASSERT_TRUE(writeTextLines(path, lines, &error)) << error;
  // The last line gets a CR LF too, and the empty line is a CR LF by itself. In memory the
  // accented letter and the euro sign take two and three bytes, on disk one each.
  EXPECT_EQ(readWholeFileForTest(path), "\"VX PATTERN FORMAT 5.1\"\r\ncaf\xE9 \x80\r\n\r\nlast\r\n");

  Lines read;
  ASSERT_TRUE(readTextLines(path, read, &error)) << error;
  EXPECT_EQ(read, lines);
}

TEST(TextFile, ReadsFilesWithAnyLineEnds) {
  TempFolder folder;
  // The literal is split after \xE9 because a hex escape takes in all hex digits that follow, and
  // the next letter, e, is one.
  const auto path = folder.write("mixed.txt", "one\r\ntwo\nthr\xE9" "e\rfour");
  Lines read;
  ASSERT_TRUE(readTextLines(path, read));
  EXPECT_EQ(read, (Lines{"one", "two", "thr\u00E9e", "four"}));
}

TEST(TextFile, FailuresAreReportedAndChangeNothing) {
  TempFolder folder;
  // The list starts with a line in it so that a failed read that clears or extends it is noticed.
  Lines lines = {"kept"};
  std::string error;
  EXPECT_FALSE(readTextLines(folder / "missing.txt", lines, &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
  EXPECT_EQ(lines, Lines{"kept"});

  // Without clearing, the message of the previous failure would satisfy the check that this one
  // reports an error.
  error.clear();
  EXPECT_FALSE(readTextLines(folder.path(), lines, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(lines, Lines{"kept"});

  error.clear();
  EXPECT_FALSE(writeTextLines(folder / "no-such-folder" / "x.txt", lines, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

}  // namespace
}  // namespace farnolia
