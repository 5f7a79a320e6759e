#pragma once

// The program's own byte cipher: each byte is combined with a key byte drawn from rotors that
// step through a 256-byte table, and with the previous enciphered byte. One fresh object serves
// one run of bytes: resetEncrypt, set the rotor count, initRotor each rotor, set lastVal to the
// start value, then encryptVal (or decryptVal) every byte of the run in order.
//
// The table, the default rotor and each format's rotors and start value are the cipher's key,
// kept beside the scrambler's key in supt/auxfiles/scrambler.xml. A file enciphered with one key
// reads back only with the same key.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace farnolia {

inline constexpr int kRotorPlaces = 10;

struct RotorSetup {
  std::int16_t start = 0;
  std::int16_t length = 0;
};

struct RotorFormatSetup {
  std::int16_t count = 0;
  std::array<RotorSetup, kRotorPlaces> rotors{};
  std::int16_t startValue = 0;
};

struct RotorKey {
  std::array<std::uint8_t, 256> keyTable{};
  std::int16_t defaultCount = 1;
  RotorSetup defaultRotor;
  RotorFormatSetup tpx;  // four rotors
  RotorFormatSetup v7r;  // three rotors
};

// The built-in key.
const RotorKey& defaultRotorKey();
// The key in use; the built-in key until loadRotorSettings reads the settings file.
extern RotorKey rotorKey;

// Reads the rotor key from the scrambler's settings file. A missing file, or a file without
// any rotor value, leaves the built-in key; a file with a missing or unusable rotor value shows
// a message and leaves the built-in key. True when the file's key is in use.
bool loadRotorSettings();

// Checks a key's set-ups (every rotor inside the table, counts within the places, start
// values bytes); the empty text when usable, else what is wrong.
std::string rotorKeyProblem(const RotorKey& key);

// Thrown when a rotor place or pointer leaves its range.
class RotorOutOfRange : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class cRotor {
 public:
  std::int16_t nRotors() const { return nRotors_; }
  void setNRotors(std::int16_t count) { nRotors_ = count; }
  std::int16_t lastVal() const { return lastVal_; }
  void setLastVal(std::int16_t value) { lastVal_ = value; }

  // Fills the table from rotorKey, sets the default count and rotor place 0's default set-up.
  void resetEncrypt();
  void initRotor(std::int16_t place, std::int16_t start, std::int16_t length);
  void incrRotorPointer(std::int16_t place);
  std::uint8_t encryptVal(std::uint8_t plain);
  std::uint8_t decryptVal(std::uint8_t enciphered);

  // The rotor's current pointer (for tests and checks).
  std::int16_t pointerOf(std::int16_t place) const { return rotor(place).pointer; }

 private:
  struct Rotor {
    std::int16_t start = 0;
    std::int16_t length = 0;
    std::int16_t pointer = 0;
  };
  Rotor& rotor(std::int16_t place);
  const Rotor& rotor(std::int16_t place) const;
  std::uint8_t nextKeyByte();
  std::uint8_t feedback() const;

  std::int16_t nRotors_ = 0;
  std::int16_t lastVal_ = 0;
  std::array<Rotor, kRotorPlaces> rotorTable_{};
  std::array<std::uint8_t, 256> keyTable_{};
};

// A fresh cipher reset and set up for the format, lastVal at its start value.
cRotor tpxRotor();
cRotor v7rRotor();

}  // namespace farnolia
