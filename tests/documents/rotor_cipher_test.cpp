/*
 * Checks a byte cipher driven by rotors, and the loading of its key from a settings file. Each
 * output byte is the input XOR a key byte XOR the previous output byte; the key byte combines the
 * key table entries the rotors point at, and the pointers then step on and wrap. Enciphering and
 * deciphering therefore have to start from the same pointers and last value. The key lives in the
 * global rotorKey, which the settings tests load from disk and reset to the built-in one
 * afterwards.
 */
#include "documents/rotor_cipher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "common/rounding.h"
#include "documents/number_scrambler.h"
#include "scrambler_settings_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The cipher comes by value, so the run moves the pointers and last value of a copy and the
// caller's object stays at its start.
Bytes encipher(cRotor cipher, const Bytes& plain) {
  Bytes out;
  for (const std::uint8_t b : plain) out.push_back(cipher.encryptVal(b));
  return out;
}

Bytes decipher(cRotor cipher, const Bytes& enciphered) {
  Bytes out;
  for (const std::uint8_t b : enciphered) out.push_back(cipher.decryptVal(b));
  return out;
}

Bytes someBytes(std::size_t count) {
  std::mt19937 generator(7);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

cRotor oneRotor(std::int16_t start, std::int16_t length, std::int16_t startValue) {
  cRotor cipher;
  cipher.resetEncrypt();
  cipher.setNRotors(1);
  cipher.initRotor(0, start, length);
  cipher.setLastVal(startValue);
  return cipher;
}

// A rotor of length 1 never leaves entry 40, so k is constant and only the feedback varies. The
// two 0x41 bytes show it: the second byte gives 0x41 ^ k ^ (k ^ 0x33) = 0x72, the fourth 0x41 ^ k
// ^ (k ^ 0x8D) = 0xCC.
TEST(RotorCipher, OneRotorOfLengthOneGivesTheSameKeyByteWithFeedback) {
  const std::uint8_t k = rotorKey.keyTable[40];
  cRotor cipher = oneRotor(40, 1, 0x33);
  const Bytes plain = {0x00, 0x41, 0xFF, 0x41};
  std::uint8_t previous = 0x33;
  for (const std::uint8_t p : plain) {
    const std::uint8_t e = cipher.encryptVal(p);
    EXPECT_EQ(e, p ^ k ^ previous);
    EXPECT_EQ(cipher.lastVal(), e);
    previous = e;
  }
}

TEST(RotorCipher, NoRotorsGivesAKeyByteOfZero) {
  cRotor cipher;
  cipher.resetEncrypt();
  cipher.setNRotors(0);
  cipher.setLastVal(5);
  EXPECT_EQ(cipher.encryptVal(0x0F), 0x0F ^ 5);
  EXPECT_EQ(cipher.encryptVal(0xF0), 0xF0 ^ 0x0F ^ 5);
}

// A pointer goes back to its start on reaching start + length, so 10 with length 3 never shows 13,
// and 250 with length 6 uses the table up to its last index, 255.
TEST(RotorCipher, RotorPointersWrapToTheirStart) {
  struct Row {
    std::int16_t start, length;
    std::vector<std::int16_t> pointers;  // before each step
  };
  const Row rows[] = {
      {10, 3, {10, 11, 12, 10, 11, 12, 10}},
      {250, 6, {250, 251, 252, 253, 254, 255, 250}},
      {7, 0, {7, 7, 7}},   // a rotor of length 0 stays at its start
      {7, -4, {7, 7, 7}},
  };
  for (const Row& row : rows) {
    cRotor cipher;
    cipher.initRotor(4, row.start, row.length);
    for (const std::int16_t expected : row.pointers) {
      EXPECT_EQ(cipher.pointerOf(4), expected) << row.start << "/" << row.length;
      cipher.incrRotorPointer(4);
    }
  }
}

TEST(RotorCipher, BothFormatSetUpsRoundTripAndGarbleOnlyWhatWasChanged) {
  const Bytes plain = someBytes(2000);
  for (cRotor (*setUp)() : {tpxRotor, v7rRotor}) {
    const Bytes enciphered = encipher(setUp(), plain);
    EXPECT_NE(enciphered, plain);
    EXPECT_EQ(decipher(setUp(), enciphered), plain);

    // Deciphering XORs with the enciphered byte before, so the changed byte enters the results at
    // 100 and 101 and nowhere else; the key bytes do not depend on the data.
    Bytes changed = enciphered;
    changed[100] ^= 0x5A;
    const Bytes garbled = decipher(setUp(), changed);
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(garbled[i] != plain[i], i == 100 || i == 101) << i;
    }

    // The start value stands in for the byte before the first, so a wrong one spoils just byte 0.
    cRotor otherStart = setUp();
    otherStart.setLastVal(static_cast<std::int16_t>(otherStart.lastVal() ^ 1));
    const Bytes firstGarbled = decipher(otherStart, enciphered);
    EXPECT_NE(firstGarbled[0], plain[0]);
    EXPECT_TRUE(std::equal(firstGarbled.begin() + 1, firstGarbled.end(), plain.begin() + 1));
  }
}

TEST(RotorCipher, AKeyByteDependsOnlyOnThePositionInTheRun) {
  const Bytes zeros(600, 0);
  const Bytes ones(600, 1);
  const Bytes a = encipher(tpxRotor(), zeros);
  const Bytes b = encipher(tpxRotor(), ones);
  // With the same key bytes, the difference of the outputs is the plain difference (1) XOR
  // the previous output difference: 1, 0, 1, 0, ...
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i] ^ b[i], i % 2 == 0 ? 1 : 0) << i;
}

TEST(RotorCipher, PlacesAndPointersOutsideTheirRangeAreErrors) {
  cRotor cipher;
  cipher.resetEncrypt();
  EXPECT_THROW(cipher.initRotor(10, 0, 1), std::out_of_range);
  EXPECT_THROW(cipher.incrRotorPointer(-1), std::out_of_range);

  cipher.setNRotors(11);
  EXPECT_THROW(cipher.encryptVal(1), std::out_of_range);

  cRotor leaving = oneRotor(254, 4, 0);  // points at 254, 255, then 256
  leaving.encryptVal(1);
  leaving.encryptVal(1);
  leaving.initRotor(0, 256, 1);
  EXPECT_THROW(leaving.encryptVal(1), std::out_of_range);

  // XOR with byte values cannot clear bit 8 of 256, so the result is at least 256 and does not fit
  // a byte.
  cRotor notAByte = oneRotor(0, 1, 256);
  EXPECT_THROW(notAByte.encryptVal(1), NumberOverflow);
}

TEST(RotorCipher, AnEmptyRunLeavesTheObjectAsItWas) {
  cRotor cipher = tpxRotor();
  const Bytes none;
  EXPECT_TRUE(encipher(cipher, none).empty());
  EXPECT_EQ(encipher(cipher, {9, 9}), encipher(tpxRotor(), {9, 9}));
}

// SetUp makes just the folder; each test puts its own file at target. TearDown removes that file
// and restores both global keys, so that no later test runs with a key loaded here.
class RotorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = scramblerSettingsPath();
    std::filesystem::create_directories(target.parent_path());
  }
  void TearDown() override { forgetScramblerSettings(); }
  std::filesystem::path target;
};

TEST_F(RotorSettingsTest, TheShippedFileHoldsTheBuiltInKey) {
  std::filesystem::copy_file(
      std::filesystem::path(FARNOLIA_SOURCE_DIR) / "share/supt/auxfiles/scrambler.xml", target);
  // Spoils the key in memory first, so that the comparisons below fail if loading leaves rotorKey
  // alone.
  rotorKey.tpx.startValue = 1;
  rotorKey.keyTable[3] ^= 0xFF;
  EXPECT_TRUE(loadRotorSettings());
  const RotorKey& builtIn = defaultRotorKey();
  EXPECT_EQ(rotorKey.keyTable, builtIn.keyTable);
  EXPECT_EQ(rotorKey.defaultCount, builtIn.defaultCount);
  EXPECT_EQ(rotorKey.defaultRotor.start, builtIn.defaultRotor.start);
  EXPECT_EQ(rotorKey.defaultRotor.length, builtIn.defaultRotor.length);
  for (const auto& [file, code] : {std::pair{rotorKey.tpx, builtIn.tpx},
                                   std::pair{rotorKey.v7r, builtIn.v7r}}) {
    EXPECT_EQ(file.count, code.count);
    EXPECT_EQ(file.startValue, code.startValue);
    for (int i = 0; i < kRotorPlaces; ++i) {
      EXPECT_EQ(file.rotors[i].start, code.rotors[i].start);
      EXPECT_EQ(file.rotors[i].length, code.rotors[i].length);
    }
  }
  EXPECT_EQ(rotorKeyProblem(builtIn), "");
  EXPECT_TRUE(loadScramblerSettings()) << "the scrambler still reads its part of the file";
}

// Adds 255 entries to tableEntry0, so a single entry there gives a full table of 256 and two give
// 257.
std::string settingsText(const std::string& tpxRotors, const std::string& tableEntry0) {
  std::string table = tableEntry0;
  for (int i = 1; i < 256; ++i) table += ", 0x01";
  return "<StepMultiplier> 21421 </StepMultiplier>\r\n<RotorKeyTable>\r\n" + table +
         "\r\n</RotorKeyTable>\r\n<RotorDefaultCount> 1 </RotorDefaultCount>\r\n"
         "<RotorDefaultSetup> 0:256 </RotorDefaultSetup>\r\n<TpxRotors> " +
         tpxRotors +
         " </TpxRotors>\r\n<TpxStartValue> 7 </TpxStartValue>\r\n"
         "<V7rRotors> 0:1, 0:1, 0:1 </V7rRotors>\r\n<V7rStartValue> 9 </V7rStartValue>\r\n";
}

TEST_F(RotorSettingsTest, ASettingsFileWithOtherValuesChangesTheCipher) {
  // The temporary stream closes the file at the end of the statement, before the load. tpxRotor()
  // has to come after the load, as it takes its set-up from rotorKey.
  std::ofstream(target) << settingsText("0:1, 1:1, 2:1, 3:1", "0x80");
  ASSERT_TRUE(loadRotorSettings());
  cRotor cipher = tpxRotor();
  EXPECT_EQ(cipher.nRotors(), 4);
  // k = 0x80 ^ 1 ^ 1 ^ 1 = 0x81 for every byte, start value 7.
  EXPECT_EQ(cipher.encryptVal(0), 0x81 ^ 7);
}

// A rotor must keep start + length within 256, so 250:7 is refused with 257. Each file also holds
// a readable start value, which must not be taken over from a refused file.
TEST_F(RotorSettingsTest, UnusableValuesAreReportedAndTheBuiltInKeyStays) {
  const std::string files[] = {
      settingsText("0:1, 1:1, 2:1", "0x80"),            // three rotors for tpx
      settingsText("0:1, 1:1, 2:1, 250:7", "0x80"),     // leaves the table
      settingsText("0:1, 1:1, 2:1, x:1", "0x80"),       // not a number
      settingsText("0:1, 1:1, 2:1, 3:1", "0xG0"),       // not hexadecimal
      settingsText("0:1, 1:1, 2:1, 3:1", "0x80, 0x01"),  // 257 entries
  };
  for (const std::string& file : files) {
    std::ofstream(target, std::ios::trunc) << file;
    dialogs().expectMessage("Cipher Settings", msgbox::kOk);
    EXPECT_FALSE(loadRotorSettings());
    EXPECT_EQ(rotorKey.keyTable, defaultRotorKey().keyTable);
    EXPECT_EQ(rotorKey.tpx.startValue, defaultRotorKey().tpx.startValue);
  }
}

// The result is false as for an unusable file, but no message is expected, since absent rotor
// values are not an error.
TEST_F(RotorSettingsTest, AFileWithoutRotorValuesKeepsTheBuiltInKeySilently) {
  std::ofstream(target) << "<StepMultiplier> 21421 </StepMultiplier>\r\n";
  EXPECT_FALSE(loadRotorSettings());
  EXPECT_EQ(rotorKey.keyTable, defaultRotorKey().keyTable);
}

}  // namespace
}  // namespace farnolia
