// The byte level with no board: frames, command tables, the command buffer's two rules and
// the decoders of what the boards send.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machinelink/wire_format.h"

namespace farnolia {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The checksum is the sum of the character codes modulo 256, in decimal, filled with blanks on the
// right to three places. For SO that is 83 + 79 = 162. An empty text still gets one.
TEST(WireFormat, MotorFrameEndsWithThreeCharacterChecksum) {
  struct Case {
    std::string text;
    std::string frame;
  };
  const Case cases[] = {
      {"ATI3", "ATI317 "},   // 273 mod 256
      {"@@@@", "@@@@0  "},   // a multiple of 256
      {"UUU", "UUU255"},     // the widest field: no blank
      {"SO", "SO162"},
      {"", "0  "},
  };
  for (const Case& c : cases) EXPECT_EQ(motorFrame(c.text), c.frame) << c.text;
}

// Letter case in a name does not matter. Numbers are padded on the right to seven places, but a
// longer one is not cut: 123456789 goes out whole and pushes the next field along. Stitch length
// is sent converted, 8 as 1 and 6 as -1. An unknown or empty name gives no text.
TEST(WireFormat, MotorCommandTableGivesWireTexts) {
  struct Case {
    std::string name;
    CommandArgs args;
    std::optional<std::string> text;
    bool queued;
  };
  const Case cases[] = {
      {"MOVE ABS", {"1000", "2000", "D", "D"}, "MA1000   2000   DD", true},
      {"move rel", {"-5", "7", "", ""}, "MR-5     7      ", true},
      {"MOVE ABS", {"123456789", "1", "A", "B"}, "MA1234567891      AB", true},
      {"STITCH LENGTH", {"8"}, "SL1", false},
      {"STITCH LENGTH", {"6"}, "SL-1", false},
      {"WRITE MOTOR SERIAL NUMBER", {"12345"}, "EEW12345         ", false},
      {"SEW SPEED", {"5"}, "SP5  ", false},
      {"POT TEST", {"240"}, "PT240", false},
      {"SET MOTOR", {"1", "2"}, "MO1      2      ", false},
      {"PK ENTER", {}, "HS~{*42}", false},
      {"SET TENSION", {"0.40"}, "BF60.40", false},
      {"ARTISTIC STATUS", {}, "AF5", false},
      {"STOP", {}, "ST", false},
      {"FLY AWAY", {}, std::nullopt, false},
      {"", {}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<MotorWireText> wire = motorWireText(c.name, c.args);
    // Stops the test on a mismatch, so that past the next line both texts are there to be read.
    ASSERT_EQ(wire.has_value(), c.text.has_value()) << c.name;
    if (!wire) continue;
    EXPECT_EQ(wire->text, *c.text) << c.name;
    EXPECT_EQ(wire->queued, c.queued) << c.name;
    EXPECT_FALSE(wire->send) << c.name;
  }
  // Two letters, two fields of seven and two single characters make 18, the length the buffer
  // cases further down count on.
  EXPECT_EQ(motorWireText("MOVE ABS", {"1000", "2000", "D", "D"})->text.size(), 18u);
  const std::optional<MotorWireText> send = motorWireText("Send", {});
  ASSERT_TRUE(send);
  EXPECT_TRUE(send->send);
  EXPECT_EQ(send->text, "SEND");
}

// Headers and footers go out in capitals with their blanks kept. In the button, middle line and
// message texts only the last part is raised: a, b, c, d becomes abcD. A header key's label keeps
// its case. SEND has no display text, and HEADER alone is not taken for a longer name.
TEST(WireFormat, DisplayCommandTableGivesWireTexts) {
  struct Case {
    std::string name;
    CommandArgs args;
    std::optional<std::string> text;
  };
  const std::string label = "Stitch   Length   ";
  const Case cases[] = {
      {"CONTRAST Down", {}, "CD"},
      {"HEADER TEXT", {"  Main menu  "}, "HS  MAIN MENU  "},
      {"HEADER KEY", {"3", label, "1"}, "HK3" + label + "1"},
      {"FOOTER TEXT", {"ready"}, "FSREADY"},
      {"DISPLAY BUTTON TEXT", {"a", "b", "c", "d"}, "DTabcD"},
      {"MIDDLE LINE", {"x", "y"}, "MTxY"},
      {"MESSAGE SCREEN", {"m", "n"}, "MSmN"},
      {"MENU BUTTON TEXT", {"1", "2", "3", "4"}, "MB1234"},
      {"WRITE DISPLAY SERIAL NUMBER", {"ABCDE"}, "EEWABCDE         "},
      {"WRITE DISPLAY SERIAL NUMBER", {"ABCDEFGHIJKLMNOPQRST"}, "EEWABCDEFGHIJKLMNOPQRST"},
      {"BACKLIGHT BOTH", {}, "BL3"},
      {"CLEAR DISPLAY NORMAL", {}, "DM00"},
      {"MENU RECORD", {}, "DM60"},
      {"SEND", {}, std::nullopt},
      {"HEADER", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(displayWireText(c.name, c.args), c.text) << c.name;
}

// Each step: "M<n>" queues move n (18 characters), "SEND", or any other wire text written at
// once. Frames are the texts written, in order.
struct QueueCase {
  const char* what;
  // Picks the buffer's rule: false writes what waits before another move would take it past the
  // limit, true lets the last move run past it, so three moves leave as one frame of 54 at limit
  // 52.
  bool eightSeries;
  // Counted in characters. With moves of 18, a limit of 52 holds two (36) but not three (54), and
  // 35 holds one.
  std::size_t limit;
  std::vector<std::string> steps;
  std::vector<std::string> frames;
  std::string leftQueued;
};

// The digit fills both fields to their seven places, so each move has full length and can be told
// apart within a frame.
std::string move(char n) { return "MA" + std::string(7, n) + std::string(7, n) + "DD"; }

TEST(WireFormat, CommandBufferWritesMovesByItsLimit) {
  const std::string m1 = move('1'), m2 = move('2'), m3 = move('3');
  const QueueCase cases[] = {
      {"general 52", false, 52, {"M1", "M2", "M3", "SEND"}, {m1 + m2, m3}, ""},
      {"general 35", false, 35, {"M1", "M2", "M3", "SEND"}, {m1, m2, m3}, ""},
      {"model 22, 52", true, 52, {"M1", "M2", "M3", "SEND"}, {m1 + m2 + m3}, ""},
      {"model 22, 35", true, 35, {"M1", "M2", "M3", "SEND"}, {m1 + m2, m3}, ""},
      {"nothing before SEND", false, 52, {"M1"}, {}, m1},
      {"empty SEND", false, 52, {"SEND"}, {}, ""},
      {"empty SEND, model 22", true, 52, {"SEND"}, {}, ""},
      {"command drops moves", false, 52, {"M1", "SO"}, {"SO"}, ""},
      {"command drops moves, model 22", true, 52, {"M1", "SO"}, {"SO"}, ""},
  };
  for (const QueueCase& c : cases) {
    MotorCommandQueue queue;
    queue.setLimit(c.limit);
    std::vector<std::string> frames;
    for (const std::string& step : c.steps) {
      const bool isMove = step.size() == 2 && step[0] == 'M' && std::isdigit(step[1]);
      const std::string text = isMove ? move(step[1]) : step;
      // Anything but a move or SEND is written at once, and moves still waiting are then lost, not
      // written first.
      const bool sendNow = !isMove && step != "SEND";
      const MotorCommandQueue::Result result = queue.queue(text, sendNow, c.eightSeries);
      if (result.frame) frames.push_back(*result.frame);
    }
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(queue.text(), c.leftQueued) << c.what;
  }
}

TEST(WireFormat, ReplyRecordSplitsIntoFields) {
  // Starts from a std::string because adding a character to a literal would only shift its
  // pointer. A type byte, a code byte, two fields of seven and a status byte make 17.
  const std::string record = std::string("E") + '\x07' + "1234   " + "-56    " + '\x50';
  const std::vector<std::uint8_t> bytes = bytesOf(record + "trailing");
  const std::optional<ReplyRecord> decoded = decodeReplyRecord(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->type, 'E');
  EXPECT_EQ(decoded->code, 7);
  EXPECT_EQ(decoded->fieldA, "1234   ");
  EXPECT_EQ(decoded->fieldB, "-56    ");
  EXPECT_EQ(decoded->status, 0x50);
  // One byte short of 17 gives no record, whereas bytes after the 17th are left alone.
  const std::vector<std::uint8_t> partial(bytes.begin(), bytes.begin() + 16);
  EXPECT_FALSE(decodeReplyRecord(partial));
  EXPECT_FALSE(decodeReplyRecord({}));
}

// Only fields that cannot be what the board sends make a record unreadable: a count with a
// letter in it, a bobbin level that is no digit. Texts and code bytes of any value read.
TEST(WireFormat, ARecordIsUnreadableOnlyWhereAFieldCannotBeWhatTheBoardSends) {
  // Types M and E need a whole number in both fields, and G needs a digit as its code byte, so 'b'
  // fails there. The F, T and V records read even with odd bytes in them.
  const auto record = [](char type, std::uint8_t code, std::string a, std::string b) {
    return ReplyRecord{static_cast<std::uint8_t>(type), code, std::move(a), std::move(b), 0};
  };
  const struct {
    ReplyRecord record;
    bool readable;
  } cases[] = {
      {record('M', 0, "1234   ", "-56    "), true},
      {record('E', 0, "   +12 ", "0      "), true},
      {record('M', 0, "12d4   ", "-56    "), false},  // '3' damaged
      {record('M', 0, "1234   ", "-5`    "), false},
      {record('E', 0, "1234u  ", "-56    "), false},  // a blank damaged after the count
      {record('M', 0, "12 34  ", "-56    "), false},
      {record('M', 0, "       ", "-56    "), false},
      {record('G', '7', "FULL   ", "       "), true},
      {record('G', 'b', "FULL   ", "       "), false},
      {record('F', 0xB3, "       ", "       "), true},
      {record('T', 0, "2.8e   ", "       "), true},  // read as any tension text is
      {record('V', 0, "ZX\x01   ", "1.3e   "), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.record.type)) + " '" + c.record.fieldA +
                 "' '" + c.record.fieldB + "'");
    EXPECT_EQ(motorRecordFieldsReadable(c.record), c.readable);
  }
  EXPECT_EQ(countInField(" -123  "), -123);
  EXPECT_EQ(countInField("+7     "), 7);
  EXPECT_FALSE(countInField("7-     "));
}

// Bytes are read in pairs, the key first; the second byte plays no part. A pair whose key is 0 is
// passed over, so 0, 9, 4, 9 gives 4. A key has exactly one bit set: 6 is 4 + 2, hence no key. The
// answer 0 means none.
TEST(WireFormat, OnlySingleBitKeyMessagesAreKeys) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint8_t key;
  };
  const Case cases[] = {
      {{8, 0}, 8},
      {{128, 77}, 128},
      {{0, 9, 4, 9}, 4},      // the second message's key
      {{0, 9}, 0},            // no key pressed
      {{0, 9, 0, 9}, 0},
      {{3, 0}, 0},            // two keys at once is no key
      {{0, 0, 6, 0}, 0},
      {{1}, 0},               // half a message
      {{}, 0},
      {std::vector<std::uint8_t>(17, 1), 0},  // a record is never a key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeKeyMessage(c.bytes), c.key) << testing::PrintToString(c.bytes);
  }
}

TEST(WireFormat, TensionTexts) {
  struct FromReply {
    std::string fieldA;
    std::string tension;
  };
  const FromReply replies[] = {
      {"2.80   ", "0.28"}, {"0.05   ", "0.28"}, {"ab     ", "0.28"}, {"1.50   ", "0.15"},
      {"9.99   ", "0.99"}, {"0.10   ", "0.01"}, {"", "0.28"}, {"1e99   ", "0.28"},
      {"-1e9   ", "0.28"},
  };
  for (const FromReply& r : replies) EXPECT_EQ(tensionFromReply(r.fieldA), r.tension) << r.fieldA;

  // Towards the head the value is not scaled, only written with two decimals. 0.1 and 1 are
  // accepted, while 0.05 and 1.5 give no text instead of being moved to a limit.
  struct ToHead {
    std::string value;
    std::optional<std::string> text;
  };
  const ToHead values[] = {
      {"1", "1.00"},   {"1.0", "1.00"}, {"0.5", "0.50"}, {".5", "0.50"},
      {"0.98", "0.98"}, {"0.123", "0.12"}, {"0.1", "0.10"},
      {"0.05", std::nullopt}, {"1.5", std::nullopt}, {"-0.5", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt},
  };
  for (const ToHead& v : values) EXPECT_EQ(tensionCommandText(v.value), v.text) << v.value;
}

// Status 0 and 19 lie outside the named numbers and give an empty text. The USB number adds 1 for
// the motor board and 2 for the display board, so 1 reports the display missing. A date field
// holds month, day and year, and the second argument supplies the century.
TEST(WireFormat, StatusTexts) {
  EXPECT_EQ(ftStatusName(1), " - Invalid Handle");
  EXPECT_EQ(ftStatusName(4), " - General IO Error");
  EXPECT_EQ(ftStatusName(18), " - other error");
  EXPECT_EQ(ftStatusName(0), "");
  EXPECT_EQ(ftStatusName(19), "");
  EXPECT_EQ(usbStatusTextFor(0), "0: USB not connected");
  EXPECT_EQ(usbStatusTextFor(1), "1: Display USB not connected");
  EXPECT_EQ(usbStatusTextFor(2), "2: Motor USB not connected");
  EXPECT_EQ(usbStatusTextFor(3), "3: USB Connected");
  EXPECT_EQ(dateFromField("031524", "20"), "03/15/2024");
  EXPECT_EQ(timeFromField("134502"), "13:45:02");
}

}  // namespace
}  // namespace farnolia
