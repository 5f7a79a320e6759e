/*
 * Turns command names and arguments into the texts the two boards read, and turns the bytes they
 * send back into records, keys, tensions, dates and times. A motor command goes through
 * motorWireText, whose flags tell the caller how to hand the text to MotorCommandQueue::queue; a
 * frame that comes out still lacks its checksum field, which motorFrame adds. Display texts come
 * ready from displayWireText, with neither queue nor checksum. Received bytes go through
 * decodeReplyRecord first, and the field decoders then work on the record's text fields. The only
 * state kept between calls is the queue's buffer and limit; the rest depends on arguments and
 * constant tables.
 */
#include "machinelink/wire_format.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>

#include "common/number_text.h"

namespace farnolia {

namespace {

// How a motor command's arguments follow its code: as given, filled with blanks to 3, 7 or 14
// characters, or in the special forms of the moves and the stitch length. The value send marks the
// one entry that has no code of its own and flushes the queue instead. A new value needs its own
// case in motorArgsText, or its arguments are silently dropped.
enum class MotorArgs { none, send, a1, a1Pad3, a1Pad7, a1Pad14, twoPad7, move, stitchLength };

// One row of the motor table. The name must be written in upper case, because a lookup converts
// only the requested name and then compares exactly.
struct MotorCommand {
  std::string_view name;
  std::string_view code;
  MotorArgs args;
};

// In the order names are looked up.
constexpr std::array<MotorCommand, kMotorCommandCount> kMotorCommands{{
    {"SEND", "", MotorArgs::send},
    {"ATTEN", "ATI3", MotorArgs::none},
    {"MOTOR VERSION", "VR", MotorArgs::none},
    {"MOTOR DATE", "TD", MotorArgs::none},
    {"WRITE MOTOR SERIAL NUMBER", "EEW", MotorArgs::a1Pad14},
    {"READ MOTOR SERIAL NUMBER", "EER", MotorArgs::none},
    {"STOP", "ST", MotorArgs::none},
    {"MOVE ABS", "MA", MotorArgs::move},
    {"MOVE REL", "MR", MotorArgs::move},
    {"STITCH LENGTH", "SL", MotorArgs::stitchLength},
    {"SEW MODEL", "SM", MotorArgs::none},
    {"SEW ON", "SEW1", MotorArgs::none},
    {"SEW OFF", "SEW0", MotorArgs::none},
    {"SEW SPEED", "SP", MotorArgs::a1Pad3},
    {"SET ORIGIN", "SO", MotorArgs::none},
    {"REPORT ENCODER POSITION", "RP", MotorArgs::none},
    {"REPORT MOTOR POSITION", "RM", MotorArgs::none},
    {"SET MOTOR", "MO", MotorArgs::twoPad7},
    {"WAIT1", "W1", MotorArgs::none},
    {"WAIT2", "W2", MotorArgs::none},
    {"WAIT3", "W3", MotorArgs::none},
    {"WAIT4", "W4", MotorArgs::none},
    {"WAIT ANY", "W0", MotorArgs::none},
    {"WAIT NEEDLE", "WN", MotorArgs::none},
    {"MOTOR DISABLE", "MD", MotorArgs::none},
    {"ENGAGE", "EG", MotorArgs::none},
    {"DISENGAGE", "DE", MotorArgs::none},
    {"LIMIT SWITCH", "LS", MotorArgs::none},
    {"MOVE ENGAGE MOTOR", "MZ", MotorArgs::a1Pad7},
    {"PULSE MODE", "PM", MotorArgs::a1},
    {"SURE STITCH ON", "SS1", MotorArgs::none},
    {"SURE STITCH OFF", "SS0", MotorArgs::none},
    {"SURE STITCH SPEED", "PD", MotorArgs::a1},
    {"RECORD ON", "TL1", MotorArgs::none},
    {"RECORD OFF", "TL0", MotorArgs::none},
    {"STARTSTOP", "BE", MotorArgs::none},
    {"NEEDLE UP", "NU", MotorArgs::none},
    {"NEEDLE DOWN", "ND", MotorArgs::none},
    {"SEW NO", "SN", MotorArgs::none},
    {"PK ENTER", "HS~{*42}", MotorArgs::none},
    {"PK EXIT", "HE", MotorArgs::none},
    {"PK RESET", "H!", MotorArgs::none},
    {"PK GO", "HG", MotorArgs::none},
    {"PK STOP", "HP", MotorArgs::none},
    {"PK OFF", "HO", MotorArgs::none},
    {"PK FORCE UP", "FU", MotorArgs::none},
    {"PK FORCE DOWN", "FD", MotorArgs::none},
    {"PK REGULATE", "R1", MotorArgs::none},
    {"PK MANUAL", "R0", MotorArgs::none},
    {"QUERY", "QY", MotorArgs::none},
    {"BL ENABLE", "BO1", MotorArgs::none},
    {"BL DISABLE", "BD0", MotorArgs::none},
    {"BL VALUE", "BV", MotorArgs::none},
    {"POT TEST", "PT", MotorArgs::a1Pad3},
    {"CUT THREAD", "CT", MotorArgs::none},
    {"PING COUNT", "PC", MotorArgs::none},
    {"FOOT UP", "BF1", MotorArgs::none},
    {"FOOT DOWN", "BF0", MotorArgs::none},
    {"SINGLE STITCH", "BF4", MotorArgs::none},
    {"SET BN SPEED", "BF5", MotorArgs::a1},
    {"SET TENSION", "BF6", MotorArgs::a1},
    {"GET TENSION", "BF7", MotorArgs::none},
    {"BOBBIN LEVEL", "BF8", MotorArgs::none},
    {"ACTIVATE", "BF9", MotorArgs::none},
    {"ARTISTIC NEEDLE MODE", "AF0", MotorArgs::none},
    {"ARTISTIC CRUISE MODE", "AF1", MotorArgs::none},
    {"ARTISTIC START", "AF2", MotorArgs::none},
    {"ARTISTIC STOP", "AF3", MotorArgs::none},
    {"ARTISTIC JOG", "AF4", MotorArgs::none},
    {"ARTISTIC STATUS", "AF5", MotorArgs::none},
}};

// How a display command's arguments follow its code. The digits tell which arguments are joined,
// without separators, and Upper marks the one converted to upper case. So t123UpperT4 sends the
// first three as given and only the fourth in capitals.
enum class DisplayArgs { none, t1, t1Pad14, t1234, t123, t1UpperT2, t123UpperT4, upperT1 };

// One row of the display table, with its name in upper case for the same exact comparison as in
// the motor table.
struct DisplayCommand {
  std::string_view name;
  std::string_view code;
  DisplayArgs args;
};

// Searched from the top, so the first row with a matching name wins. The row count must equal
// kDisplayCommandCount: too many rows do not compile, while too few leave blank rows at the end
// that an empty name would match.
constexpr std::array<DisplayCommand, kDisplayCommandCount> kDisplayCommands{{
    {"ATTEN", "ATI3", DisplayArgs::none},
    {"DISPLAY VERSION", "VR", DisplayArgs::none},
    {"DISPLAY DATE", "TD", DisplayArgs::none},
    {"BL DISPLAY VERSION", "MDM", DisplayArgs::none},
    {"BL DISPLAY DATE", "MDD", DisplayArgs::none},
    {"WRITE DISPLAY SERIAL NUMBER", "EEW", DisplayArgs::t1Pad14},
    {"READ DISPLAY SERIAL NUMBER", "EER", DisplayArgs::none},
    {"SURE STITCH ON", "SS1", DisplayArgs::none},
    {"SURE STITCH OFF", "SS0", DisplayArgs::none},
    {"PULSE MODE ON", "SS2", DisplayArgs::none},
    {"DISPLAY GRAPHIC", "DG", DisplayArgs::t1},
    {"MENU BUTTON TEXT", "MB", DisplayArgs::t1234},
    {"MENU LIST", "ML", DisplayArgs::t123},
    {"MIDDLE LINE", "MT", DisplayArgs::t1UpperT2},
    {"MENU NEXT", "MN", DisplayArgs::none},
    {"MENU PREV", "MP", DisplayArgs::none},
    {"DISPLAY BUTTON TEXT", "DT", DisplayArgs::t123UpperT4},
    {"DISPLAY 6 BUTTONS", "DM01", DisplayArgs::none},
    {"DISPLAY 8 BUTTONS", "DM02", DisplayArgs::none},
    {"CLEAR DISPLAY NORMAL", "DM00", DisplayArgs::none},
    {"CLEAR DISPLAY REVERSE", "DM03", DisplayArgs::none},
    {"DISPLAY SETTINGS", "DM04", DisplayArgs::none},
    {"MESSAGE SCREEN", "MS", DisplayArgs::t1UpperT2},
    {"BACKLIGHT BLUE", "BL2", DisplayArgs::none},
    {"BACKLIGHT RED", "BL1", DisplayArgs::none},
    {"BACKLIGHT OFF", "BL0", DisplayArgs::none},
    {"BACKLIGHT BOTH", "BL3", DisplayArgs::none},
    {"MENU ITEM", "MI", DisplayArgs::none},
    {"MENU MAIN", "DM05", DisplayArgs::none},
    {"MENU UPPER LEFT", "DM06", DisplayArgs::none},
    {"MENU LOWER RIGHT", "DM21", DisplayArgs::none},
    {"DISPLAY LOGO", "DM07", DisplayArgs::none},
    {"MENU CAL", "DM08", DisplayArgs::none},
    {"MENU PATTERN PLACEMENT", "DM18", DisplayArgs::none},
    {"MENU NEEDLE", "DM09", DisplayArgs::none},
    {"MENU STITCH", "DM19", DisplayArgs::none},
    {"MENU BOBBIN", "DM10", DisplayArgs::none},
    {"MENU START", "DM11", DisplayArgs::none},
    {"MENU FINISH", "DM12", DisplayArgs::none},
    {"MENU SINGLE POINT", "DM13", DisplayArgs::none},
    {"MENU TWO POINT", "DM14", DisplayArgs::none},
    {"MENU RECTANGLE", "DM15", DisplayArgs::none},
    {"MENU TILTED RECTANGLE", "DM16", DisplayArgs::none},
    {"MENU QUADRILATERAL", "DM17", DisplayArgs::none},
    {"MENU CONSTANT SPEED", "DM20", DisplayArgs::none},
    {"MENU MEASURE", "DM30", DisplayArgs::none},
    {"MENU STITCH REGULATOR", "DM50", DisplayArgs::none},
    {"MENU RECORD", "DM60", DisplayArgs::none},
    {"HEADER BOX", "DM23", DisplayArgs::none},
    {"HEADER KEY", "HK", DisplayArgs::t123},
    {"HEADER TEXT", "HS", DisplayArgs::upperT1},
    {"FOOTER TEXT", "FS", DisplayArgs::upperT1},
    {"CONTRAST UP", "CU", DisplayArgs::none},
    {"CONTRAST DOWN", "CD", DisplayArgs::none},
    {"CONTRAST SAVE", "CW", DisplayArgs::none},
}};

// The position is the status code minus 1, so the order must not change: code 1 reads entry 0 and
// code 18 reads entry 17.
constexpr std::array<std::string_view, 18> kStatusNames{
    " - Invalid Handle",         " - Device Not Found",       " - Device Not Opened",
    " - General IO Error",       " - Insufficient Resources", " - Invalid Parameter",
    " - Invalid Baud Rate",      " - Device not opened for Erase",
    " - Device not opened for Write", " - Failed to write Device", " - EEPROM read failed",
    " - EEPROM write failed",    " - EEPROM erase failed",    " - EEPROM not present",
    " - EEPROM not programmed",  " - Invalid Arguments",      " - not supported",
    " - other error"};

// Indexed by the connection mask, with the motor board as bit 0 and the display board as bit 1.
// Mask 1 means that only the motor board is there, so its text names the display as the missing
// one, and mask 2 the reverse.
constexpr std::array<std::string_view, 4> kUsbStatusTexts{
    ": USB not connected", ": Display USB not connected", ": Motor USB not connected",
    ": USB Connected"};

// Builds what follows the code on the wire. Arguments the form does not use are ignored, and
// padding never cuts, so a value wider than its field pushes the later ones to the right.
std::string motorArgsText(MotorArgs form, const CommandArgs& args) {
  switch (form) {
    case MotorArgs::none:
    case MotorArgs::send:
      return "";
    case MotorArgs::a1:
      return args.a1;
    case MotorArgs::a1Pad3:
      return padField(args.a1, 3);
    case MotorArgs::a1Pad7:
      return padField(args.a1, 7);
    case MotorArgs::a1Pad14:
      return padField(args.a1, 14);
    case MotorArgs::twoPad7:
      return padField(args.a1, 7) + padField(args.a2, 7);
    case MotorArgs::move:
      // The two leading values take 7 characters each and the last two follow unpadded. With one
      // character in each of those, a move is 2 + 7 + 7 + 1 + 1 = 18 characters long, which is
      // what counts against the queue's limit.
      return padField(args.a1, 7) + padField(args.a2, 7) + args.a3 + args.a4;
    case MotorArgs::stitchLength:
      // The board gets the given number less 7: an argument of "12" goes out as "5", making the
      // text "SL5".
      return formatGeneral(leadingNumber(args.a1) - 7);
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return "";
}

// The display counterpart of motorArgsText. Only free text is put in capitals; the arguments
// before it go out unchanged.
std::string displayArgsText(DisplayArgs form, const CommandArgs& args) {
  switch (form) {
    case DisplayArgs::none:
      return "";
    case DisplayArgs::t1:
      return args.a1;
    case DisplayArgs::t1Pad14:
      return padField(args.a1, 14);
    case DisplayArgs::t1234:
      return args.a1 + args.a2 + args.a3 + args.a4;
    case DisplayArgs::t123:
      return args.a1 + args.a2 + args.a3;
    case DisplayArgs::t1UpperT2:
      return args.a1 + upperText(args.a2);
    case DisplayArgs::t123UpperT4:
      return args.a1 + args.a2 + args.a3 + upperText(args.a4);
    case DisplayArgs::upperT1:
      return upperText(args.a1);
  }
  return "";
}

std::string textOf(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}


// The value with two decimals ("2.80", "-1.00").
std::string twoDecimals(double value) {
  // The cast cuts toward zero, so the half is added away from zero to round both signs alike: 2.8
  // becomes 280.5 and then 280, while -0.05 becomes -5.5 and then -5. The value must be small
  // enough for its hundredths to fit a long long.
  const long long hundredths = static_cast<long long>(value * 100 + (value < 0 ? -0.5 : 0.5));
  const long long whole = hundredths / 100;
  const long long cents = (hundredths < 0 ? -hundredths : hundredths) % 100;
  // Between -1 and 0 the whole part is 0 and carries no sign, so the minus is put in by hand: -5
  // hundredths gives "-0.05". From -1 downward the whole part brings its own.
  std::string text = (hundredths < 0 && whole == 0 ? "-" : "") + formatInteger(whole) + ".";
  if (cents < 10) text += "0";
  return text + formatInteger(cents);
}

}  // namespace

// For "SEW1" the codes 83 + 69 + 87 + 49 add up to 288, which leaves 32.
std::uint8_t commandChecksum(std::string_view text) {
  unsigned sum = 0;
  for (const char c : text) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum % 256);
}

std::string checksumField(std::string_view text) {
  return padField(std::to_string(commandChecksum(text)), 3);
}

// The checksum covers the text only, not its own field: "SEW1" goes out as "SEW132 ", with a blank
// filling the third place. A frame that joins several moves gets a single checksum over the whole
// text.
std::string motorFrame(std::string_view text) {
  return std::string(text) + checksumField(text);
}

std::string padField(std::string value, std::size_t width) {
  // The test also protects the subtraction, which is unsigned and would wrap to a huge count for a
  // value longer than the field.
  if (value.size() < width) value.append(width - value.size(), ' ');
  return value;
}

std::string upperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Plain ASCII ranges are used instead of the library's case functions, so the result does not
    // depend on the locale and bytes above 127 pass through.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Sets at most one of the two flags. When both stay false the command is neither SEND nor a move,
// which is the case the queue expects as sendNow.
std::optional<MotorWireText> motorWireText(std::string_view name, const CommandArgs& args) {
  const std::string upper = upperText(name);
  for (const MotorCommand& command : kMotorCommands) {
    if (command.name != upper) continue;
    MotorWireText wire;
    wire.send = command.args == MotorArgs::send;
    wire.queued = command.args == MotorArgs::move;
    // The word "SEND" stands in for the empty code because both queue rules recognise a flush by
    // exactly that text.
    wire.text = wire.send ? "SEND" : std::string(command.code) + motorArgsText(command.args, args);
    return wire;
  }
  return std::nullopt;
}

std::optional<std::string> displayWireText(std::string_view name, const CommandArgs& args) {
  const std::string upper = upperText(name);
  for (const DisplayCommand& command : kDisplayCommands) {
    if (command.name == upper) return std::string(command.code) + displayArgsText(command.args, args);
  }
  return std::nullopt;
}

// Both rules work on the same buffer, so moves already waiting are kept when the rule changes
// between calls. A returned frame has already left the buffer: the caller must write it or its
// commands are lost.
MotorCommandQueue::Result MotorCommandQueue::queue(const std::string& text, bool sendNow,
                                                   bool eightSeriesRule) {
  return eightSeriesRule ? queueEightSeries(text, sendNow) : queueGeneral(text, sendNow);
}

// With the limit at 52 and moves of 18 characters, two moves wait as 36 characters. The third
// would make 54, so the first two are returned as the frame and the third begins the next one.
MotorCommandQueue::Result MotorCommandQueue::queueGeneral(const std::string& text, bool sendNow) {
  Result result;
  // Putting the command in the buffer first lets the shared flush below return it as the frame.
  if (sendNow) buffer_ = text;
  const bool isSend = text == "SEND";
  if (sendNow || isSend || buffer_.size() + text.size() > limit_) {
    // An empty buffer gives no frame, so a SEND with nothing waiting writes nothing.
    if (buffer_.size() > 1) result.frame = buffer_;
    // A move that did not fit waits for the next frame.
    buffer_ = (sendNow || isSend) ? std::string() : text;
  } else {
    buffer_ += text;
    result.appended = true;
  }
  return result;
}

// With the limit at 52, a third move of 18 characters is joined to the two waiting ones and a
// frame of 54 is returned, leaving the buffer empty. Under this rule a move never stays behind
// once a frame goes out.
MotorCommandQueue::Result MotorCommandQueue::queueEightSeries(const std::string& text,
                                                              bool sendNow) {
  Result result;
  if (sendNow) {
    buffer_ = text;
  } else if (text == "SEND") {
    // From here on sendNow means that a frame is due, whichever branch asked for it.
    sendNow = true;
  } else if (buffer_.size() + text.size() > limit_) {
    // The move that overflows travels in this frame.
    buffer_ += text;
    sendNow = true;
  }
  if (!sendNow) {
    buffer_ += text;
    result.appended = true;
    return result;
  }
  if (buffer_.size() > 1) result.frame = buffer_;
  buffer_.clear();
  return result;
}

std::optional<ReplyRecord> decodeReplyRecord(std::span<const std::uint8_t> bytes) {
  // This test must come first, since taking a subspan or an index beyond the end is undefined.
  // Bytes after the 17th are ignored, so the caller has to step over the record itself.
  if (bytes.size() < kReplyRecordLength) return std::nullopt;
  ReplyRecord record;
  record.type = bytes[0];
  record.code = bytes[1];
  // The layout is type at 0, code at 1, the fields at 2 to 8 and 9 to 15, and the status at 16.
  // The fields keep their blanks, which the decoders have to allow for.
  record.fieldA = textOf(bytes.subspan(2, 7));
  record.fieldB = textOf(bytes.subspan(9, 7));
  record.status = bytes[16];
  return record;
}

// Strips blanks at both ends and demands that the rest is one number: "  +120 " gives 120, while
// "12 3" and "12a" give nothing.
std::optional<std::int64_t> countInField(std::string_view field) {
  const std::size_t begin = field.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t end = field.find_last_not_of(' ');
  const char* first = field.data() + begin;
  const char* last = field.data() + end + 1;
  // from_chars takes a minus but no plus, so the plus is stepped over. A plus on its own then
  // leaves an empty range, which from_chars reports as an error.
  if (*first == '+') ++first;
  std::int64_t count = 0;
  const auto [stop, error] = std::from_chars(first, last, count);
  // An error covers text without digits and numbers too large for 64 bits; the second test catches
  // characters left after the number.
  if (error != std::errc() || stop != last) return std::nullopt;
  return count;
}

bool motorRecordFieldsReadable(const ReplyRecord& record) {
  switch (record.type) {
    case 'M':
    case 'E':
      // This asks whether each count could be read, not what it is, so a position of 0 passes.
      return countInField(record.fieldA) && countInField(record.fieldB);
    case 'G':
      // For this type the answer sits in the code byte, as a digit character and not as a number
      // from 0 to 9.
      return record.code >= '0' && record.code <= '9';
    default:
      return true;
  }
}

std::uint8_t decodeKeyMessage(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes.size() >= kReplyRecordLength) return 0;
  std::uint8_t key = bytes[0];
  // The third byte is looked at only when at least four came, that is, when the second message is
  // complete. The bytes 0, 0, 8, 0 therefore give key 8.
  if (key == 0 && bytes.size() >= 4) key = bytes[2];
  // Two keys at once, such as 3 for bits 1 and 2, count as none, and so does 0, which has no bit
  // set.
  return std::has_single_bit(key) ? key : 0;
}

std::string tensionFromReply(std::string_view fieldA) {
  const std::string_view head = fieldA.substr(0, 4);
  const std::optional<double> value = wholeNumber(head);
  // Four characters can still spell a number far past any tension ("1e99"); such a reading is
  // as unusable as a text.
  const bool usable = value && std::fabs(*value) < 10000;
  // The bound checked above also keeps the conversion to hundredths inside twoDecimals within the
  // range of a long long.
  std::string text = usable ? twoDecimals(*value) : std::string("2.80");
  if (text < "0.10" || text > "9.99") text = "2.80";
  const std::optional<double> kept = wholeNumber(text);
  // The head reports ten times the value kept here. The zeros fill short results and the cut drops
  // further digits without rounding: a report of 3.00 becomes 0.3 and then "0.30".
  return (formatGeneral((kept ? *kept : 2.8) / 10) + "0000").substr(0, 4);
}

std::optional<std::string> tensionCommandText(std::string_view value) {
  const std::optional<double> number = wholeNumber(value);
  // The small tolerance keeps the two limits themselves valid when their binary values are
  // slightly off.
  if (!number || *number < 0.10 - 1e-9 || *number > 1.0 + 1e-9) return std::nullopt;
  // Must come before the digits are taken below, where the fixed "0." in front would turn "1.0"
  // into "0.00".
  if (*number > 1.0 - 1e-9) return std::string("1.00");
  const std::size_t point = value.find('.');
  const std::string_view decimals = point == std::string_view::npos ? value : value.substr(point + 1);
  // Works on the digits as typed, so further ones are cut and not rounded: "0.456" gives "0.45".
  return ("0." + std::string(decimals) + "0000").substr(0, 4);
}

std::string dateFromField(std::string_view field, std::string_view century) {
  // Filling to 6 characters keeps the fixed positions below valid, since substr throws when it
  // starts beyond the end. The content is not checked, so blanks or letters show up in the result.
  const std::string text = padField(std::string(field.substr(0, 6)), 6);
  return text.substr(0, 2) + "/" + text.substr(2, 2) + "/" + std::string(century) + text.substr(4, 2);
}

// Splits by position like dateFromField: "093005" gives "09:30:05", and a blank field gives only
// the colons between blanks.
std::string timeFromField(std::string_view field) {
  const std::string text = padField(std::string(field.substr(0, 6)), 6);
  return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
}

std::string ftStatusName(std::uint32_t status) {
  // Status 0, the driver's success code, must be turned away here, because subtracting 1 from it
  // would wrap around.
  if (status < 1 || status > kStatusNames.size()) return "";
  return std::string(kStatusNames[status - 1]);
}

std::string usbStatusTextFor(int mask) {
  // A mask outside 0 to 3 is replaced before it is printed, so the number shown always agrees with
  // the text: 7 gives "0: USB not connected".
  if (mask < 0 || mask > 3) mask = 0;
  return std::to_string(mask) + std::string(kUsbStatusTexts[static_cast<std::size_t>(mask)]);
}

}  // namespace farnolia
