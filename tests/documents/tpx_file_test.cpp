/*
 * Tests writing and reading the pattern file with a header: a plain header with its length, a body
 * length, then an enciphered span of nine leading bytes and 38 bytes for each segment. Write tests
 * set the layer, script the header dialog and fix the offset draw before they call writeTpxFile,
 * since the output depends on all three. Read tests use a golden file or build images with
 * plainSpan and imageOf, which allows lengths and values that contradict each other. Refused reads
 * are checked against the layer and header text that stood before, because both are shared state.
 */
#include "documents/tpx_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/byte_packing.h"
#include "documents/rotor_cipher.h"
#include "quilt/pattern_points.h"
#include "tpx_fixture.h"

namespace farnolia {
namespace {

const std::filesystem::path kGolden = kDocumentFixtures / "two_segments.tpx";

// Takes the coordinates in the order of tpxSegment: V1, H1, H2, V2, each as x then y. The list
// must hold eight values. They are compared exactly, so callers pass rounded values for what was
// read from a file. The last check expects the four selection states to add up to zero.
void expectSegment(const Segment& actual, std::int32_t linetype, std::vector<float> points,
                   std::int32_t colour) {
  EXPECT_EQ(actual.linetype, linetype);
  const float got[] = {actual.Vx1, actual.Vy1, actual.Hx1, actual.Hy1,
                       actual.Hx2, actual.Hy2, actual.Vx2, actual.Vy2};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(got[i], points[i]) << "coordinate " << i;
  EXPECT_EQ(actual.getColor(0), colour);
  EXPECT_EQ(actual.SelV1 + actual.SelV2 + actual.SelH1 + actual.SelH2, 0);
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, so 9E 00 00 00 gives 158. Without the unsigned cast, a char
  // of 0x80 or more could be negative and spoil the sum.
  for (int k = 3; k >= 0; --k) value = value * 256 + static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

// A file image from its plain parts, the span enciphered as the writer does.
std::string imageOf(const std::string& header, std::int32_t bodyLength,
                    const std::vector<std::uint8_t>& plainSpan) {
  // Room for two four-byte lengths and the header between them; the enciphered span is appended
  // behind. The body length is written as given and not taken from the span, so a test can make
  // the two disagree.
  std::vector<std::uint8_t> bytes(8 + header.size());
  std::int32_t position = 0;
  packBytes(bytes, static_cast<std::int32_t>(header.size()), 4, position);
  for (const char c : header) bytes[static_cast<std::size_t>(position++)] = c;
  packBytes(bytes, bodyLength, 4, position);
  cRotor cipher = tpxRotor();
  for (const std::uint8_t b : plainSpan) bytes.push_back(cipher.encryptVal(b));
  return std::string(bytes.begin(), bytes.end());
}

// Check byte, sum, offset, then the records.
std::vector<std::uint8_t> plainSpan(std::int32_t offset,
                                    const std::vector<std::vector<std::int32_t>>& records) {
  // A record takes 38 bytes: two for the line type, then four each for eight coordinates and the
  // colour. Writing starts at byte 5, which leaves the check byte and sum zero. Coordinates are
  // given as stored, with the offset already added: 10 with offset 1 stands for 9.
  std::vector<std::uint8_t> span(9 + 38 * records.size());
  std::int32_t position = 5;
  packBytes(span, offset, 4, position);
  for (const auto& record : records) {
    packBytes(span, record[0], 2, position);
    for (std::size_t i = 1; i < record.size(); ++i) packBytes(span, record[i], 4, position);
  }
  return span;
}

class TpxFileTest : public DocumentTest {
 protected:
  std::string path(const std::string& name) const { return (scratch / name).string(); }
};

TEST_F(TpxFileTest, WritesTheDocumentedBytes) {
  setLayer(twoFixtureSegments());
  answerHeaderDialog(kFixtureHeaderFields);
  drawOffsets(1234);  // smallest coordinate -3.2: m = -3, offset 1234 + 3 + 1
  const std::string file = path("heart.tpx");
  ASSERT_TRUE(writeTpxFile(file));
  const std::string bytes = readWholeFileForTest(file);
  EXPECT_EQ(bytes, readWholeFileForTest(kGolden));
  // 17 is the two four-byte lengths plus the nine bytes before the records; 158 is the header and
  // 76 two records of 38. The body length therefore sits at 4 + 158 = 162 and does not count the
  // nine bytes.
  ASSERT_EQ(bytes.size(), 17u + 158u + 76u);
  EXPECT_EQ(le32(bytes, 0), 158u);
  EXPECT_EQ(bytes.substr(4, 158), patternHeaderText);
  EXPECT_EQ(le32(bytes, 162), 76u);
  EXPECT_EQ(tpxOffset, 1238);
}

TEST_F(TpxFileTest, ReadsTheGoldenFileIntoTheCurrentLayer) {
  // Starts with more segments than the file holds, and a selected one, so that leftovers would
  // show. Coordinates come back whole: -3.2 + 1238 = 1234.8 is stored as 1235 and reads as -3.
  setLayer({tpxSegment(ltSpline, {1, 1, 1, 1, 1, 1, 1, 1}, 7), {}, {}});
  patternSegment(0).SelV1 = nsSelected;
  ASSERT_EQ(readTpxFile(kGolden.string()), 1);
  ASSERT_EQ(segmentCount(), 2);
  // 12.5 + 1238 is a half and rounds to the even 1250; 12.25 always gives 12.
  expectSegment(patternSegment(0), ltLine, {-3, 0, 1, 2, 3, 4, 12, 12}, 255);
  expectSegment(patternSegment(1), ltArc, {10, 20, 15, 25, 15, 25, 30, 40}, 0x00FF00);
  EXPECT_EQ(patternHeaderText, buildPatternHeader(kFixtureHeaderFields));
  EXPECT_EQ(tpxOffset, 1238);
}

TEST_F(TpxFileTest, RandomDrawsChangeTheBytesButNotWhatIsRead) {
  std::vector<Segment> many;
  for (int i = 0; i < 900; ++i) {
    // All coordinates are whole numbers, so rounding loses nothing and both files must read back
    // exactly, whatever offset was drawn.
    many.push_back(tpxSegment(i % 3, {float(i), float(-i), 1e6f, 2, 3, 4, 5, float(i * 7)}, i));
  }
  setLayer(many);
  answerHeaderDialog(kFixtureHeaderFields);
  drawOffsets(5);
  ASSERT_TRUE(writeTpxFile(path("a.tpx")));
  drawOffsets(99999);
  ASSERT_TRUE(writeTpxFile(path("b.tpx")));
  const std::string a = readWholeFileForTest(path("a.tpx"));
  const std::string b = readWholeFileForTest(path("b.tpx"));
  ASSERT_EQ(a.size(), 17u + 158u + 38u * 900u);
  // The first 166 bytes are the header length, the 158 header bytes and the body length, none of
  // which depends on the draw.
  EXPECT_EQ(a.substr(0, 166), b.substr(0, 166)) << "the plain part";
  EXPECT_NE(a.substr(166), b.substr(166));
  for (const char* file : {"a.tpx", "b.tpx"}) {
    setLayer({});
    ASSERT_EQ(readTpxFile(path(file)), 1);
    ASSERT_EQ(segmentCount(), 900);
    for (int i = 0; i < 900; ++i) {
      expectSegment(patternSegment(i), i % 3,
                    {float(i), float(-i), 1e6f, 2, 3, 4, 5, float(i * 7)}, i);
    }
  }
}

TEST_F(TpxFileTest, AnEmptyBodyReadsAsAnEmptyLayerWithTheHeader) {
  // With a body length of 0 the nine leading bytes are still present. The result is 1, a
  // successful read, and it must clear the two segments set below.
  scratch.write("empty.tpx", imageOf("<HEADER>x</HEADER>", 0, plainSpan(1, {})));
  setLayer(twoFixtureSegments());
  ASSERT_EQ(readTpxFile(path("empty.tpx")), 1);
  EXPECT_EQ(segmentCount(), 0);
  EXPECT_EQ(patternHeaderText, "<HEADER>x</HEADER>");
}

TEST_F(TpxFileTest, FilesThatAreNotValidAreRefusedAndChangeNothing) {
  const std::string golden = readWholeFileForTest(kGolden);
  const std::vector<std::int32_t> record = {0, 10, 10, 10, 10, 10, 10, 10, 10, 0};
  std::vector<std::int32_t> farCoordinate = record;
  farCoordinate[3] = -2147483647 - 1;  // stored as 0x80000000
  std::string longHeader = golden;
  // Byte 3 is the highest of the header length, so the length becomes huge but stays below 2^31.
  // The row with four FF bytes covers lengths that would be negative as a signed number.
  longHeader[3] = 0x7F;
  std::string odd = imageOf("h", 37, plainSpan(1, {}));
  // Supplies the 37 bytes that the length promises, so the file is not too short and only the
  // multiple of 38 is violated.
  odd.append(37, '\0');
  const std::pair<const char*, std::string> files[] = {
      {"three bytes", golden.substr(0, 3)},
      {"header length past the end", longHeader},
      {"header length 2^31 or more", std::string("\xFF\xFF\xFF\xFF", 4) + golden.substr(4)},
      {"body not a multiple of 38", odd},
      {"body longer than the file", golden.substr(0, golden.size() - 1)},
      {"body length 2^31 or more",
       golden.substr(0, 162) + std::string("\x00\x00\x00\x80", 4) + golden.substr(166)},
      {"stored value 2^31 or more", imageOf("h", 38, plainSpan(1, {farCoordinate}))},
      {"too long for any pattern", std::string(kTpxBufferSize + 1, '\0')},
  };
  for (const auto& [name, bytes] : files) {
    scratch.write("bad.tpx", bytes);
    // Layer and header are set anew for each file, so a change made by one refused read can't hide
    // in the next round.
    setLayer(twoFixtureSegments());
    patternHeaderText = "before";
    dialogs().expectMessage("Pattern Not Read", msgbox::kOk);
    EXPECT_EQ(readTpxFile(path("bad.tpx")), 0) << name;
    ASSERT_EQ(segmentCount(), 2) << name;
    // -3.2 and 12.5 tell the untouched layer from one read out of the golden file, which would
    // hold -3 and 12.
    expectSegment(patternSegment(0), ltLine, {-3.2f, 0, 1, 2, 3, 4, 12.5f, 12.25f}, 255);
    EXPECT_EQ(patternHeaderText, "before") << name;
  }
}

// Both cases return 0 like a refused file, but no message is expected. The text "CANCEL" is passed
// in place of a path and must leave the layer alone too.
TEST_F(TpxFileTest, AMissingFileIsNotReadAndNotReported) {
  setLayer(twoFixtureSegments());
  EXPECT_EQ(readTpxFile(path("missing.tpx")), 0);
  EXPECT_EQ(readTpxFile("CANCEL"), 0);
  EXPECT_EQ(segmentCount(), 2);
}

TEST_F(TpxFileTest, ADeclinedHeaderChangesNothing) {
  setLayer(twoFixtureSegments());
  patternHeaderText = "before";
  std::string seen;
  // The callback sees the header before anything is stored. Its false ends the read with 0,
  // leaving the layer and patternHeaderText as they were.
  EXPECT_EQ(readTpxFile(kGolden.string(),
                        [&](const std::string& header) {
                          seen = header;
                          return false;
                        }),
            0);
  EXPECT_EQ(seen, buildPatternHeader(kFixtureHeaderFields));
  EXPECT_EQ(patternHeaderText, "before");
  expectSegment(patternSegment(0), ltLine, {-3.2f, 0, 1, 2, 3, 4, 12.5f, 12.25f}, 255);
}

TEST_F(TpxFileTest, ACancelledHeaderDialogWritesNothing) {
  setLayer(twoFixtureSegments());
  cancelHeaderDialog();
  EXPECT_FALSE(writeTpxFile(path("heart.tpx")));
  EXPECT_FALSE(std::filesystem::exists(path("heart.tpx")));
  // Unlike a declined read, a cancelled write does change the shared header text: it is left at
  // kHeaderAborted.
  EXPECT_EQ(patternHeaderText, kHeaderAborted);
}

TEST_F(TpxFileTest, AWriteReplacesALongerFileWhole) {
  // The new file has 17 + 158 + 76 = 251 bytes, so a write that did not cut off the old 5000 would
  // leave a tail and fail the comparison.
  scratch.write("heart.tpx", std::string(5000, 'x'));
  setLayer(twoFixtureSegments());
  answerHeaderDialog(kFixtureHeaderFields);
  drawOffsets(1234);
  ASSERT_TRUE(writeTpxFile(path("heart.tpx")));
  EXPECT_EQ(readWholeFileForTest(path("heart.tpx")), readWholeFileForTest(kGolden));
}

TEST_F(TpxFileTest, AWriteThatCannotBeMadeIsReportedAndLeavesNoFile) {
  struct Row {
    const char* name;
    PatternHeaderFields header;
    std::vector<Segment> segments;
  };
  const Row rows[] = {
      {"character without a single-byte code", {"\xE2\x98\x83", "", "", false, ""},
       twoFixtureSegments()},
      {"coordinate beyond 32 bits", kFixtureHeaderFields,
       {tpxSegment(ltLine, {3e9f, 3e9f, 3e9f, 3e9f, 3e9f, 3e9f, 3e9f, 3e9f}, 0)}},
  };
  for (const Row& row : rows) {
    setLayer(row.segments);
    // Each row scripts its own dialog answer, so the hook of the round before is dropped first.
    clearModalHooks();
    answerHeaderDialog(row.header);
    dialogs().expectWarning("Save Pattern");
    EXPECT_FALSE(writeTpxFile(path("bad.tpx"))) << row.name;
    EXPECT_FALSE(std::filesystem::exists(path("bad.tpx"))) << row.name;
  }
}

TEST_F(TpxFileTest, TheQuiltSideReadsTpxFiles) {
  // Nothing in this test installs the reader; it has to be in place already. The check comes first
  // because the next step calls through it.
  ASSERT_TRUE(patternFileReaders.tpx);
  setLayer({});
  EXPECT_EQ(patternFileReaders.tpx(kGolden.string()), 1);
  EXPECT_EQ(segmentCount(), 2);
}

}  // namespace
}  // namespace farnolia
