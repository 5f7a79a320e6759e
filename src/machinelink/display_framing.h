#pragma once

// The display board sends a key as a two-byte message (the key byte: one bit for each of the
// eight keys, 0 for none; then a byte the keys do not use, which the board sends as 0) and its
// records (information, the ATTEN answer) as 17 bytes that begin with a type letter. The board
// sends each whole, so its bytes come together: a message's second byte within a few ms of the
// first (the wire and the adapter's latency timer), each byte of a record within as much of the
// one before. A fault on the cable leaves bytes alone, damaged, doubled, or late.
//
// The framing tells the pieces apart by the bytes' values and by when they came:
// - Bytes that came each within kDisplayBytesTogetherMs of the one before came together (a
//   burst). Two bytes further apart are never one message: a byte whose partner did not come
//   within that time is stale. A byte's time is as the reader tells it: stamped when handed
//   over, and the earliest it may have come (a reader's thread kept from its core hands bytes
//   that came together over apart).
// - A type letter begins a record: the 17 bytes from it are the record's, unless a letter and a
//   0 (the next record's code byte) stand among its first fifteen, or, more bytes having come
//   with it, a byte that is no text among its fields: it was cut short there. One whose burst
//   ended before its seventeenth byte was cut short too.
// - A burst that holds a record's bytes (a type letter, or three bytes that can be no key byte:
//   a fault on a key leaves one at most) gives a key only where a key message stands where a
//   piece begins: at its start, or right after a whole record. Once anything else stands there,
//   or a record was cut short by what came on at once, all up to the next letter is the
//   record's.
// - The first burst after one with a record's bytes, unless it begins with a key message or a
//   record, is the rest of a record come late (as many bytes as are missing, if that is known).
// - In a burst without a record's bytes, anything that can be no key message is a stray. The
//   second byte of a message is not the keys': any value ends it, except where the bytes read
//   make a key byte and the 0 the board sends one place on (a stray before a whole message).
// Records' fields hold blanks (0x20, key 6's bit) and their code and status bytes are 0 or
// small numbers: a record's byte is never read as a key. But two bytes that came together
// alone are a message whatever they are: a record's last byte or two, come on their own later
// than the rest of it, read as key 6 with the byte that comes with them, as nothing tells them
// apart from one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace farnolia {

// The most by which a byte comes after the one before it in a message or a record: two bytes
// take 80 us at 256000 baud, the adapter hands on within 16 ms what has come, and this leaves a
// margin over that.
inline constexpr std::int64_t kDisplayBytesTogetherMs = 40;
// How long the line stands quiet after a key message before the message is taken for one that
// came alone: a chattering line brings a byte every millisecond or so, and the adapter hands on
// what came each millisecond.
inline constexpr std::int64_t kKeyMessageAloneMs = 3;

struct DisplayPiece {
  enum class Kind {
    keyMessage,  // two bytes: the key byte, then the message's end
    record,      // 17 bytes, whole, beginning with its type letter
    dropped,     // strays, stale bytes, a record cut short or with its letter damaged
  };
  Kind kind = Kind::dropped;
  std::string bytes;
  std::int64_t cameAt = 0;  // when its first byte came (tickCount)
};

// The type letters of the records the display board sends: its information records and the
// answer to ATTEN, which begins with its model ("ZE2...").
bool isDisplayRecordType(std::uint8_t byte);

class DisplayFraming {
 public:
  // A byte read from the board, and when it came (tickCount): stamped at cameAt, and no
  // earlier than cameAfter (at most cameAt).
  void add(std::uint8_t value, std::int64_t cameAt, std::int64_t cameAfter);
  // Takes the first piece the bytes held make, once they tell it: nothing while that needs
  // bytes still to come. allRead: no byte the board sent by `now` waits unread, so bytes yet
  // to come come after it.
  std::optional<DisplayPiece> take(std::int64_t now, bool allRead);
  // The last time a byte still to come belongs with the last burst held (-1 with none held).
  std::int64_t openUntil() const;
  bool empty() const { return held_.empty(); }
  // Drops the bytes held and what is known of a record cut short.
  void clear();

 private:
  struct Byte {
    std::uint8_t value;
    std::int64_t cameAt;
    std::int64_t cameAfter;
  };
  // Whether a byte held may have come within kDisplayBytesTogetherMs of the one before it.
  bool withTheOneBefore(std::size_t index) const;
  struct Decision {
    DisplayPiece::Kind kind;
    std::size_t bytes;
  };
  // The first piece of the burst that begins the bytes held: its bytes (up to two records'
  // worth); whole: no more bytes can join them, or they are as many as are looked at, so more
  // cannot change what the first piece is; recordsBurst: it holds a record's bytes.
  // quiet: nothing came for kKeyMessageAloneMs after the burst's last byte, and all was read.
  std::optional<Decision> decide(const std::string& burst, bool whole, bool quiet,
                                 bool recordsBurst);
  std::optional<Decision> keyMessageAtTheStart(const std::string& burst, bool whole, bool quiet,
                                               bool recordsBurst);
  std::optional<Decision> decideRestOfRecord(const std::string& burst, bool whole);

  std::deque<Byte> held_;
  // The bytes missing from the last record cut short, while the burst after it is not read.
  std::size_t restMissing_ = 0;
  // When the last byte taken from a burst with a record's bytes came (none when the last burst
  // taken had none), and whether what is left of that burst is the record's.
  std::optional<std::int64_t> recordsBurstLastAt_;
  bool droppingRecordsBytes_ = false;
};

}  // namespace farnolia
