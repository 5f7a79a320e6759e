#include "common/text_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace farnolia {
namespace {

using Lines = std::vector<std::string>;

TEST(Cp1252, EveryByteMapsToOneCharacterAndBack) {
  struct Row {
    const char* disk;
    const char* memory;
  };
  const Row rows[] = {
      {"A", "A"},         {"\xE9", "\u00E9"},      {"\x80", "\u20AC"},     {"\x9F", "\u0178"},
      {"\x81", "\u0081"}, {"\xFF", "\u00FF"},      {"\xA0", "\u00A0"},     {"\x96", "\u2013"},
      {"caf\xE9 \x93ok\x94", "caf\u00E9 \u201Cok\u201D"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp1252ToUtf8(row.disk), row.memory) << row.disk;
    EXPECT_EQ(utf8ToCp1252(row.memory), row.disk) << row.memory;
  }
  std::string allBytes;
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
  };
  for (const auto& row : rows) EXPECT_EQ(utf8ToCp1252(row.memory), row.disk) << row.memory;
}

TEST(SplitTextLines, AcceptsCrLfLfAndCr) {
  struct Row {
    std::string bytes;
    Lines expected;
  };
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

TEST(TextFile, WritesWindows1252WithCrLfAndReadsItBack) {
  TempFolder folder;
  const auto path = folder / "star.tpf";
  const Lines lines = {"\"VX PATTERN FORMAT 5.1\"", "caf\u00E9 \u20AC", "", "last"};
  std::string error;
  ASSERT_TRUE(writeTextLines(path, lines, &error)) << error;
  EXPECT_EQ(readWholeFileForTest(path), "\"VX PATTERN FORMAT 5.1\"\r\ncaf\xE9 \x80\r\n\r\nlast\r\n");

  Lines read;
  ASSERT_TRUE(readTextLines(path, read, &error)) << error;
  EXPECT_EQ(read, lines);
}

TEST(TextFile, ReadsFilesWithAnyLineEnds) {
  TempFolder folder;
  const auto path = folder.write("mixed.txt", "one\r\ntwo\nthr\xE9" "e\rfour");
  Lines read;
  ASSERT_TRUE(readTextLines(path, read));
  EXPECT_EQ(read, (Lines{"one", "two", "thr\u00E9e", "four"}));
}

TEST(TextFile, FailuresAreReportedAndChangeNothing) {
  TempFolder folder;
  Lines lines = {"kept"};
  std::string error;
  EXPECT_FALSE(readTextLines(folder / "missing.txt", lines, &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
  EXPECT_EQ(lines, Lines{"kept"});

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
