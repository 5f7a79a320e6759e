#pragma once

// The byte level of the two boards, with no board attached: the motor frame's checksum field,
// the motor and display command tables with their wire texts, the motor command buffer's
// rules, and the decoders of what the boards send back (17-byte reply records and two-byte key
// messages). Everything here works on plain texts and bytes, so it can be checked with tables
// and fed any input.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace farnolia {

// ---- Motor frames --------------------------------------------------------------------------

// The sum of the character codes of the text, modulo 256.
std::uint8_t commandChecksum(std::string_view text);
// The checksum as decimal text, filled with blanks to three characters ("17 ", "0  ", "255").
std::string checksumField(std::string_view text);
// The text followed by its checksum field: what goes on the wire for one motor frame.
std::string motorFrame(std::string_view text);

// The value followed by blanks up to width characters; a longer value is kept whole.
std::string padField(std::string value, std::size_t width);

// ---- Command tables ------------------------------------------------------------------------

inline constexpr int kMotorCommandCount = 70;
inline constexpr int kDisplayCommandCount = 55;

// The arguments of a command, unused ones empty.
struct CommandArgs {
  CommandArgs(std::string first = "", std::string second = "", std::string third = "",
              std::string fourth = "")
      : a1(std::move(first)), a2(std::move(second)), a3(std::move(third)), a4(std::move(fourth)) {}
  std::string a1, a2, a3, a4;
};

// What a motor command name turns into.
struct MotorWireText {
  std::string text;   // "SEND" for SEND itself
  bool queued = false;  // MOVE ABS and MOVE REL wait in the command buffer
  bool send = false;    // SEND: flush the buffer
};

// The motor command of that name (compared in upper case) with its arguments; nullopt for a
// name that is not in the table.
std::optional<MotorWireText> motorWireText(std::string_view name, const CommandArgs& args);
// The display command of that name (compared in upper case) with its arguments; nullopt for
// a name that is not in the table.
std::optional<std::string> displayWireText(std::string_view name, const CommandArgs& args);

// Upper case of the ASCII letters; other bytes unchanged.
std::string upperText(std::string_view text);

// ---- Motor command buffer ------------------------------------------------------------------

// The queue of motor texts waiting to be written. queue() takes one wire text and answers
// the frame text to write now, if any. Two rules exist: the general one (a move that does not
// fit starts the next frame) and the one of the 8-series head (a move that does not fit
// travels in this frame, which may exceed the limit).
class MotorCommandQueue {
 public:
  struct Result {
    std::optional<std::string> frame;  // write this as one frame
    bool appended = false;             // the text only joined the queue
  };

  // sendNow: a command other than SEND and the moves; it replaces whatever moves wait.
  Result queue(const std::string& text, bool sendNow, bool eightSeriesRule);

  const std::string& text() const { return buffer_; }
  // Whether a move of that length no longer fits, so that queueing it writes a frame.
  bool fullFor(std::size_t length) const {
    return buffer_.size() > 1 && buffer_.size() + length > limit_;
  }
  std::size_t limit() const { return limit_; }
  void setLimit(std::size_t limit) { limit_ = limit; }
  void clear() { buffer_.clear(); }

 private:
  Result queueGeneral(const std::string& text, bool sendNow);
  Result queueEightSeries(const std::string& text, bool sendNow);

  std::string buffer_;
  std::size_t limit_ = 52;
};

// ---- What the boards send back -------------------------------------------------------------

inline constexpr std::size_t kReplyRecordLength = 17;

// One reply record: type letter, code byte, two 7-character fields and the status byte (the
// motor board's limit-switch bits 1, 4, 16 and 64).
struct ReplyRecord {
  std::uint8_t type = 0;
  std::uint8_t code = 0;
  std::string fieldA;
  std::string fieldB;
  std::uint8_t status = 0;
};

// The record in the first 17 bytes; nullopt when fewer came.
std::optional<ReplyRecord> decodeReplyRecord(std::span<const std::uint8_t> bytes);

// A count in a field of a position record (the motor counters, the encoders): a whole number,
// blanks around it allowed; nullopt for a field that holds none.
std::optional<std::int64_t> countInField(std::string_view field);
// Whether the fields the program reads of a motor board's record hold what the board sends: a
// position record's two counts, the bobbin level's digit. A record whose fields cannot be read
// was damaged on the cable: what it answered is lost, as with one cut short. (Fields the board
// may fill with any text, and code bytes of any value, tell nothing.)
bool motorRecordFieldsReadable(const ReplyRecord& record);

// The key of a key message: byte 1, or byte 3 when byte 1 is 0 and a second message came. 0
// (no key) unless that byte holds exactly one of the eight key bits; a whole record (17 bytes
// or more) is never a key.
std::uint8_t decodeKeyMessage(std::span<const std::uint8_t> bytes);

// The 8-series head's thread tension from a T record's field A, as the program keeps it
// ("0.28" for a head that reports 2.80; a value out of range reads as 2.80).
std::string tensionFromReply(std::string_view fieldA);
// The tension text sent to the head for a value given as text ("1" -> "1.00", "0.4" ->
// "0.40", ".5" -> "0.50"); nullopt when the value lies outside 0.10 .. 1.00.
std::optional<std::string> tensionCommandText(std::string_view value);

// "MMDDYY" -> "MM/DD/" + century + "YY"; "HHMMSS" -> "HH:MM:SS".
std::string dateFromField(std::string_view field, std::string_view century);
std::string timeFromField(std::string_view field);

// ---- Status texts --------------------------------------------------------------------------

// " - Invalid Handle" ... " - other error" for the status codes 1 .. 18; empty otherwise.
std::string ftStatusName(std::uint32_t status);
// "3: USB Connected" and the other three connection texts, by connection mask.
std::string usbStatusTextFor(int mask);

}  // namespace farnolia
