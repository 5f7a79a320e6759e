// The mailbox's binary segment record file (see mail_box.h).

#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "pattern/segment.h"
#include "shell/mail_box.h"

namespace farnolia {

namespace {

// Puts the lowest byte first whatever the machine's own byte order, and drops what lies above n
// bytes: 0x1234 with n = 2 gives 34 12. readBytes joins them in the same order.
void appendLittleEndian(std::string& bytes, std::uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The coordinate times the multiplier as a 4-byte whole number; nothing when it cannot be.
bool scaledCoordinate(float coordinate, std::int32_t multiplier, std::int32_t& scaled) {
  const double value = roundHalfEven(static_cast<double>(coordinate) * multiplier);
  // The negated range test also turns away a value that is not a number; casting that, or one
  // beyond 32 bits, would be undefined.
  if (!(value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  scaled = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

bool MailBox::openMailFile(const std::filesystem::path& path, bool forWriting) {
  // Closing first also resets the multiplier and the position, so the multiplier has to be written
  // or read again after each opening.
  closeMailFile();
  const auto mode = forWriting ? std::ios::out | std::ios::binary | std::ios::trunc
                               : std::ios::in | std::ios::binary;
  recordFile_.open(path, mode);
  if (!recordFile_.is_open()) return false;
  recordFileWrites_ = forWriting;
  return true;
}

void MailBox::closeMailFile() {
  if (recordFile_.is_open()) recordFile_.close();
  recordFile_.clear();
  recordFileWrites_ = false;
  multiplier_ = 1;
  multiplierOn_ = false;
  bytePosition_ = 0;
}

bool MailBox::writeBytes(const std::string& bytes) {
  if (!recordFile_.is_open() || !recordFileWrites_) return false;
  // bytePosition_ moves on only after a flushed write, so after a failure the next write starts at
  // the same place.
  recordFile_.seekp(bytePosition_);
  recordFile_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  recordFile_.flush();
  if (!recordFile_) {
    recordFile_.clear();
    return false;
  }
  bytePosition_ += static_cast<std::int64_t>(bytes.size());
  return true;
}

bool MailBox::writeMultiplier(std::int32_t multiplier) {
  if (multiplier < 1) return false;
  std::string bytes;
  appendLittleEndian(bytes, static_cast<std::uint32_t>(multiplier), 4);
  if (!writeBytes(bytes)) return false;
  multiplier_ = multiplier;
  multiplierOn_ = true;
  return true;
}

// A record is 38 bytes: 2 for the line type, eight coordinates of 4, and 4 for the colour. It is
// built in memory first, so a coordinate that does not fit leaves nothing in the file. With a
// multiplier of 1000, 1.5 is stored as 1500.
bool MailBox::writeSegToFile(const Segment& segment) {
  const std::int32_t multiplier = multiplierOn_ ? multiplier_ : 1;
  std::string bytes;
  appendLittleEndian(bytes, static_cast<std::uint32_t>(segment.linetype), 2);
  for (float coordinate : {segment.Vx1, segment.Vy1, segment.Vx2, segment.Vy2, segment.Hx1,
                           segment.Hy1, segment.Hx2, segment.Hy2}) {
    std::int32_t scaled = 0;
    if (!scaledCoordinate(coordinate, multiplier, scaled)) return false;
    appendLittleEndian(bytes, static_cast<std::uint32_t>(scaled), 4);
  }
  appendLittleEndian(bytes, static_cast<std::uint32_t>(segment.getColor(0)), 4);
  return writeBytes(bytes);
}

bool MailBox::writeByte(std::uint8_t value) { return writeBytes(std::string(1, char(value))); }

bool MailBox::readBytes(int n, std::uint32_t& value) {
  if (!recordFile_.is_open() || recordFileWrites_) return false;
  // Holds four bytes, so n must not exceed 4.
  char bytes[4] = {};
  recordFile_.seekg(bytePosition_);
  recordFile_.read(bytes, n);
  // A short read leaves value and bytePosition_ as they were; without the clear, the stream's end
  // state would make later reads fail.
  if (recordFile_.gcount() != n) {
    recordFile_.clear();
    return false;
  }
  value = 0;
  // The unsigned cast keeps a byte of 0x80 or more from spreading its sign over the higher bytes.
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  bytePosition_ += n;
  return true;
}

std::int32_t MailBox::readMultiplier() {
  std::uint32_t value = 0;
  if (!readBytes(4, value)) return 0;
  const auto multiplier = static_cast<std::int32_t>(value);
  if (multiplier < 1) return 0;
  multiplier_ = multiplier;
  multiplierOn_ = true;
  return multiplier;
}

std::string MailBox::readBytesToSeg(Segment& segment) {
  // All ten fields are read before the segment is touched, so a cut-off record leaves it unchanged
  // and the position back at the record's start.
  const std::int64_t recordStart = bytePosition_;
  std::uint32_t fields[10] = {};
  for (int i = 0; i < 10; ++i) {
    if (!readBytes(i == 0 ? 2 : 4, fields[i])) {
      bytePosition_ = recordStart;
      return kMailRecordEnd;
    }
  }
  const double divisor = multiplierOn_ ? multiplier_ : 1;
  // The signed cast comes before the division so that negative coordinates survive: 1500 with a
  // multiplier of 1000 gives 1.5.
  auto coordinate = [&](int i) {
    return static_cast<float>(static_cast<std::int32_t>(fields[i]) / divisor);
  };
  segment.linetype = static_cast<std::int16_t>(fields[0]);
  segment.Vx1 = coordinate(1), segment.Vy1 = coordinate(2);
  segment.Vx2 = coordinate(3), segment.Vy2 = coordinate(4);
  segment.Hx1 = coordinate(5), segment.Hy1 = coordinate(6);
  segment.Hx2 = coordinate(7), segment.Hy2 = coordinate(8);
  segment.setColor(static_cast<std::int32_t>(fields[9]));
  return {};
}

}  // namespace farnolia
