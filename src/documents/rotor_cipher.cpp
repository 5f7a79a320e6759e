/*
 * Enciphers and deciphers bytes with rotors that step through a 256-byte table, and manages the
 * key that drives them. The shared rotorKey starts as the built-in key; loadRotorSettings replaces
 * it as a whole once the settings text has parsed and passed rotorKeyProblem. tpxRotor and
 * v7rRotor build a cRotor from whatever rotorKey holds at the call, and the object copies the
 * table, so a key loaded later does not reach ciphers already made. Each byte moves the rotors and
 * the feedback value on, so deciphering must start from the same set-up and take the bytes in the
 * same order.
 */
#include "documents/rotor_cipher.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "common/rounding.h"
#include "common/text_file.h"
#include "documents/document_lines.h"
#include "documents/number_scrambler.h"
#include "documents/tagged_text.h"
#include "pattern/helpers.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace {

// Written in the notation of the settings file so that tableOfText reads both. builtInKey uses the
// result unchecked, so an edit must keep exactly 256 entries and no comma after the last.
constexpr const char* kBuiltInTable =
    "0x27, 0x0F, 0x17, 0xD2, 0x0A, 0x90, 0x77, 0x73, 0x33, 0x22, 0xBE, 0x9E, 0x5E, 0x4D, 0x54, 0x87, "
    "0xC9, 0xD7, 0x3E, 0xED, 0xEC, 0x68, 0xB5, 0x09, 0xBF, 0x76, 0x88, 0x36, 0xA2, 0x2D, 0xD3, 0xF6, "
    "0xD6, 0xB1, 0x61, 0x29, 0xE8, 0x80, 0xE6, 0x6C, 0x2C, 0x10, 0x3B, 0xF2, 0xB7, 0xA4, 0xD4, 0xA7, "
    "0x8F, 0x98, 0x6D, 0xCA, 0xB8, 0xAF, 0x1B, 0xCE, 0x5A, 0x15, 0x66, 0xFB, 0xBA, 0xAE, 0x58, 0x84, "
    "0x0C, 0xDA, 0xDB, 0x1D, 0x4A, 0xF1, 0x45, 0xE2, 0xF9, 0x8C, 0xA6, 0x1E, 0x4B, 0x01, 0x08, 0x47, "
    "0xC7, 0xE0, 0xE9, 0x16, 0xFA, 0xC0, 0x89, 0x2B, 0x55, 0x18, 0x1F, 0x6F, 0xC6, 0x86, 0x12, 0x9B, "
    "0x7A, 0xE1, 0x94, 0xE3, 0x03, 0x63, 0x99, 0x3A, 0xFF, 0x91, 0x3F, 0x97, 0xEF, 0x48, 0x31, 0xBD, "
    "0x82, 0x49, 0x1C, 0x69, 0x5F, 0x2F, 0xD1, 0x2A, 0x8E, 0x75, 0x5C, 0xAB, 0x72, 0x39, 0x28, 0xDE, "
    "0x40, 0x62, 0xA1, 0x00, 0x4E, 0xCB, 0xC8, 0x56, 0xF5, 0xEE, 0xA0, 0x4F, 0xA8, 0x6B, 0xB4, 0x9F, "
    "0xC4, 0x8B, 0x8D, 0x85, 0x3D, 0xB9, 0x04, 0x51, 0xCD, 0x37, 0x02, 0x7D, 0x59, 0xD8, 0x81, 0xAC, "
    "0x96, 0xF0, 0x46, 0x52, 0xB0, 0x34, 0x23, 0xE4, 0x78, 0x30, 0x7E, 0xEA, 0x65, 0x53, 0x3C, 0xF8, "
    "0xAD, 0x14, 0xD0, 0xFD, 0xA3, 0x2E, 0x07, 0xC3, 0xC1, 0xF4, 0xC2, 0x6A, 0x11, 0x9C, 0xB6, 0x93, "
    "0x20, 0x35, 0x67, 0x44, 0xDF, 0xB3, 0xCC, 0x71, 0x21, 0x9A, 0x42, 0x0B, 0x9D, 0xF7, 0xFE, 0xF3, "
    "0xBB, 0xE5, 0xB2, 0x83, 0x13, 0x92, 0x60, 0x50, 0xE7, 0x5B, 0x19, 0x74, 0x64, 0x79, 0xDC, 0x1A, "
    "0x41, 0x24, 0xDD, 0x7C, 0xD5, 0xFC, 0x5D, 0x70, 0x4C, 0x95, 0x7F, 0xBC, 0xCF, 0x0E, 0x26, 0xD9, "
    "0x6E, 0xC5, 0x38, 0xA5, 0x32, 0xEB, 0x06, 0x8A, 0x7B, 0x43, 0xAA, 0x57, 0x25, 0x05, 0xA9, 0x0D";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Empty pieces are kept: "1,,2" gives three fields and an empty text gives one empty field, so a
// caller that checks the number of fields notices a gap.
std::vector<std::string_view> fieldsOf(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(separator, from);
    fields.push_back(trimmed(text.substr(from, at == std::string_view::npos ? at : at - from)));
    if (at == std::string_view::npos) return fields;
    from = at + 1;
  }
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// "0x" and two hexadecimal digits.
std::optional<std::uint8_t> hexToByte(std::string_view entry) {
  if (entry.size() != 4 || entry[0] != '0' || (entry[1] != 'x' && entry[1] != 'X')) {
    return std::nullopt;
  }
  const auto high = hexDigit(entry[2]);
  const auto low = hexDigit(entry[3]);
  if (!high || !low) return std::nullopt;
  // For example, 0xD2 gives 13 * 16 + 2 = 210; two digits cannot go above 255.
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

std::optional<std::array<std::uint8_t, 256>> tableOfText(std::string_view text) {
  const std::vector<std::string_view> entries = fieldsOf(text, ',');
  if (entries.size() != 256) return std::nullopt;
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const auto byte = hexToByte(entries[i]);
    if (!byte) return std::nullopt;
    table[i] = *byte;
  }
  return table;
}

// The range is checked before the cast because converting a floating value that does not fit is
// undefined. 2.5 fails since its floor is 2, NaN fails since it is unequal to itself, and -32768
// is refused although the type could hold it.
std::optional<std::int16_t> smallWholeNumber(std::string_view text) {
  const auto value = numberOfText(trimmed(text));
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 32767) return std::nullopt;
  return static_cast<std::int16_t>(*value);
}

// "start:length", one set-up a rotor place.
std::optional<RotorSetup> setupOfText(std::string_view text) {
  const std::vector<std::string_view> parts = fieldsOf(text, ':');
  if (parts.size() != 2) return std::nullopt;
  const auto start = smallWholeNumber(parts[0]);
  const auto length = smallWholeNumber(parts[1]);
  if (!start || !length) return std::nullopt;
  return RotorSetup{*start, *length};
}

// Rotor set-ups "s:l, s:l, ..." filling places 0, 1, ... and giving the count.
bool rotorsOfText(std::string_view text, RotorFormatSetup& format) {
  // The size check protects the indexed writes below. "0:251, 3:241" fills places 0 and 1 and sets
  // the count to 2. A bad entry returns false with the format partly filled, so pass a copy that
  // can be dropped.
  const std::vector<std::string_view> entries = fieldsOf(text, ',');
  if (entries.size() > static_cast<std::size_t>(kRotorPlaces)) return false;
  format.rotors = {};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto setup = setupOfText(entries[i]);
    if (!setup) return false;
    format.rotors[i] = *setup;
  }
  format.count = static_cast<std::int16_t>(entries.size());
  return true;
}

// Each rotor here must satisfy setupInsideTable; 17 + 239 - 1 and 29 + 227 - 1 both reach 255, the
// last table entry, so neither length can grow.
RotorKey builtInKey() {
  RotorKey key;
  key.keyTable = *tableOfText(kBuiltInTable);
  key.defaultCount = 1;
  key.defaultRotor = {0, 256};
  key.tpx.count = 4;
  key.tpx.rotors[0] = {0, 251};
  key.tpx.rotors[1] = {3, 241};
  key.tpx.rotors[2] = {17, 239};
  key.tpx.rotors[3] = {29, 227};
  key.tpx.startValue = 90;
  key.v7r.count = 3;
  key.v7r.rotors[0] = {5, 233};
  key.v7r.rotors[1] = {11, 229};
  key.v7r.rotors[2] = {40, 211};
  key.v7r.startValue = 167;
  return key;
}

// A rotor reads the entries from start to start + length - 1. The sum is made in int, so two large
// 16-bit values cannot overflow it.
bool setupInsideTable(const RotorSetup& setup) {
  return setup.start >= 0 && setup.length >= 1 && setup.start + setup.length - 1 <= 255;
}

// The count is compared first, which also keeps the loop within the ten places.
std::string formatProblem(const RotorFormatSetup& format, int wantedCount, const char* name) {
  if (format.count != wantedCount) {
    return std::string("the ") + name + " set-up must have " + std::to_string(wantedCount) +
           " rotors";
  }
  for (int i = 0; i < format.count; ++i) {
    if (!setupInsideTable(format.rotors[static_cast<std::size_t>(i)])) {
      return std::string("a rotor of the ") + name + " set-up leaves the key table";
    }
  }
  if (format.startValue < 0 || format.startValue > 255) {
    return std::string("the ") + name + " start value must be a byte from 0 to 255";
  }
  return {};
}

// resetEncrypt has to come first: it sets the default count and place 0's default rotor, and would
// overwrite the format's own values if it ran later.
void applyFormat(cRotor& cipher, const RotorFormatSetup& format) {
  cipher.resetEncrypt();
  cipher.setNRotors(format.count);
  for (std::int16_t i = 0; i < format.count; ++i) {
    const RotorSetup& setup = format.rotors[static_cast<std::size_t>(i)];
    cipher.initRotor(i, setup.start, setup.length);
  }
  cipher.setLastVal(format.startValue);
}

// A single one of these opening tags in the settings file makes loadRotorSettings demand the
// complete set.
constexpr const char* kRotorTags[] = {"RotorKeyTable", "RotorDefaultCount", "RotorDefaultSetup",
                                      "TpxRotors",     "TpxStartValue",     "V7rRotors",
                                      "V7rStartValue"};

}  // namespace

// The local static is built on the first call, so the initialiser of rotorKey below receives a
// finished key.
const RotorKey& defaultRotorKey() {
  static const RotorKey key = builtInKey();
  return key;
}

RotorKey rotorKey = defaultRotorKey();

std::string rotorKeyProblem(const RotorKey& key) {
  if (key.defaultCount < 0 || key.defaultCount > kRotorPlaces) {
    return "the default rotor count must be from 0 to 10";
  }
  if (!setupInsideTable(key.defaultRotor)) return "the default rotor leaves the key table";
  if (std::string problem = formatProblem(key.tpx, 4, "tpx"); !problem.empty()) return problem;
  return formatProblem(key.v7r, 3, "V7R");
}

// Both early returns leave rotorKey as it was; only a file that holds rotor values can change it.
bool loadRotorSettings() {
  const std::string path = scramblerSettingsPath();
  if (!fileExists(path)) return false;
  const std::string text = readWholeFile(path);
  bool anyRotorValue = false;
  for (const char* tag : kRotorTags) {
    if (text.find(std::string("<") + tag + ">") != std::string::npos) anyRotorValue = true;
  }
  if (!anyRotorValue) return false;

  // Values are gathered in a local copy, so a fault found halfway cannot leave rotorKey mixed from
  // two keys.
  RotorKey key = defaultRotorKey();
  std::string problem;
  // A missing tag comes back from extractTag as an empty text, which is one field and not 256, so
  // it is refused like a malformed table.
  const auto table = tableOfText(extractTag(text, "RotorKeyTable"));
  const auto count = smallWholeNumber(extractTag(text, "RotorDefaultCount"));
  const auto setup = setupOfText(extractTag(text, "RotorDefaultSetup"));
  const auto tpxStart = smallWholeNumber(extractTag(text, "TpxStartValue"));
  const auto v7rStart = smallWholeNumber(extractTag(text, "V7rStartValue"));
  if (!table) {
    problem = "the key table must list 256 values written as 0x and two hexadecimal digits";
  } else if (!count || !setup || !tpxStart || !v7rStart ||
             !rotorsOfText(extractTag(text, "TpxRotors"), key.tpx) ||
             !rotorsOfText(extractTag(text, "V7rRotors"), key.v7r)) {
    problem = "a rotor value is missing or is not a whole number";
  } else {
    key.keyTable = *table;
    key.defaultCount = *count;
    key.defaultRotor = *setup;
    key.tpx.startValue = *tpxStart;
    key.v7r.startValue = *v7rStart;
    problem = rotorKeyProblem(key);
  }
  if (!problem.empty()) {
    askUser("Cipher Settings",
            "The settings file " + path + " cannot be used: " + problem +
                ". The built-in cipher values are used.",
            "", "OK", "");
    // Set explicitly because an earlier successful load may have put another key in place.
    rotorKey = defaultRotorKey();
    return false;
  }
  rotorKey = key;
  return true;
}

// Apart from resetEncrypt's fixed place 0, the rotors are reached through this check, so a bad
// place throws before the array is indexed.
cRotor::Rotor& cRotor::rotor(std::int16_t place) {
  if (place < 0 || place >= kRotorPlaces) {
    throw RotorOutOfRange("rotor place " + std::to_string(place) + " is outside 0 to 9");
  }
  return rotorTable_[static_cast<std::size_t>(place)];
}

// The cast only shares the range check above; the result is const again and nothing is modified.
const cRotor::Rotor& cRotor::rotor(std::int16_t place) const {
  return const_cast<cRotor*>(this)->rotor(place);
}

// Places 1 to 9 and the feedback value keep what they held, so a caller that raises the count must
// initialise those places, and must set lastVal before the first byte.
void cRotor::resetEncrypt() {
  keyTable_ = rotorKey.keyTable;
  nRotors_ = rotorKey.defaultCount;
  Rotor& first = rotorTable_[0];
  first.start = rotorKey.defaultRotor.start;
  first.length = rotorKey.defaultRotor.length;
  first.pointer = first.start;
}

void cRotor::initRotor(std::int16_t place, std::int16_t start, std::int16_t length) {
  Rotor& r = rotor(place);
  r.start = start;
  r.length = length;
  r.pointer = start;
}

// Wraps to the start after the rotor's last entry. With start 3 and length 241 the last entry is
// 243: next is 244, 244 - 241 = 3 is not below the start, and the pointer returns to 3.
void cRotor::incrRotorPointer(std::int16_t place) {
  Rotor& r = rotor(place);
  const int next = r.pointer + 1;
  r.pointer = next - r.length >= r.start ? r.start : static_cast<std::int16_t>(next);
}

// XORs together the table bytes under the active rotors and steps each rotor once. Rotors of
// different lengths wrap at different times, so the pointers are all back at their starts only
// after the least common multiple of the lengths. A count of 0 gives the key byte 0, which leaves
// just the feedback.
std::uint8_t cRotor::nextKeyByte() {
  if (nRotors_ > kRotorPlaces) {
    throw RotorOutOfRange("rotor count " + std::to_string(nRotors_) + " is above 10");
  }
  std::uint8_t k = 0;
  for (std::int16_t i = 0; i < nRotors_; ++i) {
    const Rotor& r = rotor(i);
    if (r.pointer < 0 || r.pointer > 255) {
      throw RotorOutOfRange("rotor pointer " + std::to_string(r.pointer) +
                            " is outside the key table");
    }
    k ^= keyTable_[static_cast<std::size_t>(r.pointer)];
    incrRotorPointer(i);
  }
  return k;
}

// setLastVal accepts any 16-bit value, so the range is checked here, before a rotor has moved,
// rather than silently cut to a byte.
std::uint8_t cRotor::feedback() const {
  if (lastVal_ < 0 || lastVal_ > 255) {
    throw NumberOverflow("the cipher's feedback value " + std::to_string(lastVal_) +
                         " is not a byte");
  }
  return static_cast<std::uint8_t>(lastVal_);
}

// The enciphered byte becomes the feedback for the next one. With feedback 90 and key byte 15,
// plain 65 gives 65 ^ 15 ^ 90 = 20, and 20 is stored.
std::uint8_t cRotor::encryptVal(std::uint8_t plain) {
  const std::uint8_t previous = feedback();
  const std::uint8_t k = nextKeyByte();
  const auto result = static_cast<std::uint8_t>(plain ^ k ^ previous);
  lastVal_ = result;
  return result;
}

// The inverse works because XOR undoes itself: 20 ^ 15 ^ 90 = 65. The feedback stored is the
// enciphered input, not the result, since that is what encryptVal stored at the same step.
std::uint8_t cRotor::decryptVal(std::uint8_t enciphered) {
  const std::uint8_t previous = feedback();
  const std::uint8_t k = nextKeyByte();
  lastVal_ = enciphered;
  return static_cast<std::uint8_t>(enciphered ^ k ^ previous);
}

cRotor tpxRotor() {
  cRotor cipher;
  applyFormat(cipher, rotorKey.tpx);
  return cipher;
}

cRotor v7rRotor() {
  cRotor cipher;
  applyFormat(cipher, rotorKey.v7r);
  return cipher;
}

}  // namespace farnolia
