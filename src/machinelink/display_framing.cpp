#include "machinelink/display_framing.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "machinelink/wire_format.h"

namespace farnolia {

namespace {

constexpr std::uint8_t kKeyMessageEnd = 0;
// As much of a burst as is looked at to tell its first piece: two records and a byte more.
constexpr std::size_t kBurstLookahead = 2 * kReplyRecordLength + 1;
// A burst with this many bytes that can be no key byte holds a record's characters: a fault on
// a key leaves at most one such byte.
constexpr std::size_t kCharactersOfARecord = 3;
// A record's code byte follows its letter as a 0; a record's fields hold no 0, so a letter and
// a 0 this far into a record begin the next one (further on, a last letter of field B and the
// status byte could be taken for them).
constexpr std::size_t kLastPlaceOfANextRecord = kReplyRecordLength - 3;

// One key's bit, or 0 for none. Any other value (several bits, a damaged byte) is no key byte.
bool canBeKeyByte(std::uint8_t byte) { return byte == 0 || std::has_single_bit(byte); }

std::uint8_t byteAt(const std::string& bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

bool beginsAKeyMessage(const std::string& bytes) {
  return bytes.size() >= 2 && canBeKeyByte(byteAt(bytes, 0)) && byteAt(bytes, 1) == kKeyMessageEnd;
}

// Where a record begins from `from` to `upTo`, found by its letter and its code byte: none
// when no letter stands there with a 0 after it.
std::optional<std::size_t> nextRecordStart(const std::string& burst, std::size_t from,
                                           std::size_t upTo) {
  for (std::size_t i = from; i + 1 < burst.size() && i <= upTo; ++i) {
    if (isDisplayRecordType(byteAt(burst, i)) && byteAt(burst, i + 1) == 0) return i;
  }
  return std::nullopt;
}

// Where a record's fields (text, from its third byte to its sixteenth) hold a byte that is no
// text: the record was cut short there, and something else came after it.
std::optional<std::size_t> endOfRecordsFields(const std::string& burst) {
  constexpr std::size_t kFieldsFrom = 2;
  const std::size_t fieldsEnd = std::min(burst.size(), kReplyRecordLength - 1);
  for (std::size_t i = kFieldsFrom; i < fieldsEnd; ++i) {
    if (byteAt(burst, i) < 0x20 || byteAt(burst, i) > 0x7E) return i;
  }
  return std::nullopt;
}

// Where a record's type letter stands from `from` on; the burst's length when none does.
std::size_t nextRecordType(const std::string& burst, std::size_t from) {
  for (std::size_t i = from; i < burst.size(); ++i) {
    if (isDisplayRecordType(byteAt(burst, i))) return i;
  }
  return burst.size();
}

// Whether the bytes hold what only a record sends: a type letter, or characters.
bool holdsARecordsBytes(const std::string& burst) {
  const auto characters = std::count_if(burst.begin(), burst.end(), [](char c) {
    return !canBeKeyByte(static_cast<std::uint8_t>(c));
  });
  return nextRecordType(burst, 0) < burst.size() ||
         static_cast<std::size_t>(characters) >= kCharactersOfARecord;
}

}  // namespace

bool isDisplayRecordType(std::uint8_t byte) {
  static constexpr std::string_view kTypes = "SVDvdNZ";
  return byte != 0 && kTypes.find(static_cast<char>(byte)) != std::string_view::npos;
}

void DisplayFraming::add(std::uint8_t value, std::int64_t cameAt, std::int64_t cameAfter) {
  held_.push_back({value, cameAt, std::min(cameAfter, cameAt)});
}

bool DisplayFraming::withTheOneBefore(std::size_t index) const {
  return held_[index].cameAfter - held_[index - 1].cameAt <= kDisplayBytesTogetherMs;
}

std::optional<DisplayPiece> DisplayFraming::take(std::int64_t now, bool allRead) {
  if (held_.empty()) return std::nullopt;
  std::string burst(1, static_cast<char>(held_.front().value));
  std::size_t next = 1;
  while (next < held_.size() && burst.size() < kBurstLookahead && withTheOneBefore(next)) {
    burst += static_cast<char>(held_[next].value);
    ++next;
  }
  const bool laterBurstHeld = next < held_.size() && burst.size() < kBurstLookahead;
  const bool nothingMoreComesInTime =
      next == held_.size() && allRead && now - held_.back().cameAt > kDisplayBytesTogetherMs;
  // As much of a burst as is looked at tells its first piece: more bytes of it cannot change
  // it, however long the burst goes on.
  const bool enoughOfItHeld = burst.size() == kBurstLookahead;
  const bool continuesRecordsBurst =
      recordsBurstLastAt_ &&
      held_.front().cameAfter - *recordsBurstLastAt_ <= kDisplayBytesTogetherMs;
  if (!continuesRecordsBurst) {
    // The first burst after one with a record's bytes may be the rest of a record, come late.
    if (recordsBurstLastAt_ && restMissing_ == 0) restMissing_ = kReplyRecordLength - 1;
    recordsBurstLastAt_.reset();
    droppingRecordsBytes_ = false;
  }
  const bool recordsBurst = continuesRecordsBurst || holdsARecordsBytes(burst);
  const bool restMayCome = restMissing_ > 0;
  const bool quiet =
      next == held_.size() && allRead && now - held_.back().cameAt > kKeyMessageAloneMs;
  const std::optional<Decision> decision = decide(
      burst, laterBurstHeld || nothingMoreComesInTime || enoughOfItHeld, quiet, recordsBurst);
  if (!decision) return std::nullopt;
  DisplayPiece piece{decision->kind, burst.substr(0, decision->bytes), held_.front().cameAt};
  const auto end = held_.begin() + static_cast<std::ptrdiff_t>(decision->bytes);
  // A record's rest makes its burst one with a record's bytes too.
  const bool restTaken =
      restMayCome && restMissing_ == 0 && decision->kind == DisplayPiece::Kind::dropped;
  if (recordsBurst || restTaken) recordsBurstLastAt_ = std::prev(end)->cameAt;
  held_.erase(held_.begin(), end);
  return piece;
}

std::int64_t DisplayFraming::openUntil() const {
  if (held_.empty()) return -1;
  // A key message held alone is told once the line stood quiet after it.
  const bool keyMessageAlone =
      held_.size() == 2 && canBeKeyByte(held_[0].value) && withTheOneBefore(1);
  return held_.back().cameAt +
         (keyMessageAlone ? kKeyMessageAloneMs : kDisplayBytesTogetherMs);
}

void DisplayFraming::clear() {
  held_.clear();
  restMissing_ = 0;
  recordsBurstLastAt_.reset();
  droppingRecordsBytes_ = false;
}

// The burst after a record cut short, or after any burst with a record's bytes: the rest of a
// record, come late, unless it begins with a key message or a record (a record's rest never
// does: its fields are characters, and its only 0s are the code byte after the letter and the
// status byte at its end). It ends where a record begins. Nothing while that cannot tell, or
// when it is not the rest.
std::optional<DisplayFraming::Decision> DisplayFraming::decideRestOfRecord(
    const std::string& burst, bool whole) {
  const std::size_t n = burst.size();
  if (isDisplayRecordType(byteAt(burst, 0)) || beginsAKeyMessage(burst)) {
    restMissing_ = 0;
    return std::nullopt;
  }
  // Where it ends shows from the byte after it.
  if (n <= restMissing_ && !whole) return std::nullopt;
  const std::size_t nextRecord = nextRecordStart(burst, 1, n).value_or(n);
  const std::size_t rest = std::min({restMissing_, n, nextRecord});
  restMissing_ = 0;
  if (rest < n && rest < nextRecord) {
    // More bytes follow it at once and no record begins there: all of it is a record's (one
    // whose letter came damaged, say), to the next record.
    droppingRecordsBytes_ = true;
    return Decision{DisplayPiece::Kind::dropped, nextRecordType(burst, 1)};
  }
  return Decision{DisplayPiece::Kind::dropped, rest};
}

std::optional<DisplayFraming::Decision> DisplayFraming::decide(const std::string& burst,
                                                              bool whole, bool quiet,
                                                              bool recordsBurst) {
  using Kind = DisplayPiece::Kind;
  const std::size_t n = burst.size();
  const std::uint8_t first = byteAt(burst, 0);
  if (restMissing_ > 0) {
    if (const std::optional<Decision> rest = decideRestOfRecord(burst, whole)) return rest;
    if (restMissing_ > 0) return std::nullopt;
  }
  if (isDisplayRecordType(first)) {
    droppingRecordsBytes_ = false;
    // A letter and the code byte of the next record within this one's bytes: this one was cut
    // short, the next one follows it at once.
    const std::optional<std::size_t> next = nextRecordStart(burst, 1, kLastPlaceOfANextRecord);
    if (next) return Decision{Kind::dropped, *next};
    // With more bytes come than it holds, a byte that is no text among its fields shows where
    // it was cut short and the next thing began. (A record alone is taken as it came.) Whether
    // more came shows once its burst is whole or a byte more is read.
    if (n == kReplyRecordLength && !whole) return std::nullopt;
    if (n > kReplyRecordLength) {
      if (const std::optional<std::size_t> end = endOfRecordsFields(burst)) {
        // What came on at once after it, to the next record, is the line's (a chattering line
        // brings letters and key bytes among its noise): no key.
        droppingRecordsBytes_ = true;
        return Decision{Kind::dropped, *end};
      }
    }
    if (n >= kReplyRecordLength) return Decision{Kind::record, kReplyRecordLength};
    if (!whole) return std::nullopt;
    restMissing_ = kReplyRecordLength - n;
    return Decision{Kind::dropped, n};
  }
  // In a burst with a record's bytes, only a key message where a piece begins is a key; once
  // what stands there is none, everything to the next record is the record's.
  if (droppingRecordsBytes_) return Decision{Kind::dropped, nextRecordType(burst, 1)};
  if (beginsAKeyMessage(burst)) return keyMessageAtTheStart(burst, whole, quiet, recordsBurst);
  if (n == 1 && !whole) return std::nullopt;  // its second byte tells
  if (recordsBurst) {
    droppingRecordsBytes_ = true;
    return Decision{Kind::dropped, nextRecordType(burst, 1)};
  }
  if (!canBeKeyByte(first) || n == 1) {
    // A stray, or a key byte whose partner did not come in time (stale).
    if (!whole) return std::nullopt;
    return Decision{Kind::dropped, 1};
  }
  const std::uint8_t second = byteAt(burst, 1);
  if (std::has_single_bit(second)) {
    // A key byte, then one place on the 0 the board sends: the byte before them is a stray.
    if (n == 2) {
      if (!whole) return std::nullopt;
      return Decision{Kind::keyMessage, 2};
    }
    if (byteAt(burst, 2) == kKeyMessageEnd) return Decision{Kind::dropped, 1};
  }
  return keyMessageAtTheStart(burst, whole, quiet, recordsBurst);
}

// A key message where a piece begins stands alone on the line, or a record follows it at once
// (a key pressed as the board answers). A chattering line's glitches read as a key byte and a
// 0 as often as not: a key message that more bytes follow at once is taken once the burst shows
// they are no noise (it ended, or it holds no record's bytes); where they are, it is the line's,
// and everything to the next record with it. One with nothing after it is taken once the line
// stood quiet a moment (kKeyMessageAloneMs): noise brings a byte every millisecond or so.
std::optional<DisplayFraming::Decision> DisplayFraming::keyMessageAtTheStart(
    const std::string& burst, bool whole, bool quiet, bool recordsBurst) {
  using Kind = DisplayPiece::Kind;
  const std::size_t n = burst.size();
  if (n > 2 && isDisplayRecordType(byteAt(burst, 2))) return Decision{Kind::keyMessage, 2};
  if (n == 2 && quiet) return Decision{Kind::keyMessage, 2};
  if (!whole) return std::nullopt;
  if (n == 2 || !recordsBurst) return Decision{Kind::keyMessage, 2};
  droppingRecordsBytes_ = true;
  return Decision{Kind::dropped, nextRecordType(burst, 1)};
}

}  // namespace farnolia
