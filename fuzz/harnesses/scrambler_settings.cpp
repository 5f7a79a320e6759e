// The settings file of the file formats' keys (scrambler and cipher): a refused file leaves
// the built-in keys in use; an accepted key is usable, and the cipher it sets up deciphers
// what it enciphered.

#include <cstdio>
#include <cstdlib>

#include "documents/number_scrambler.h"
#include "documents/rotor_cipher.h"
#include "fuzz/support/fuzz_support.h"

using namespace farnolia;

namespace {

std::string scramblerState() {
  std::string state;
  fuzz::appendBytes(state, scramblerKey.stepMultiplier);
  fuzz::appendBytes(state, scramblerKey.stepIncrement);
  fuzz::appendBytes(state, scramblerKey.fallbackState);
  fuzz::appendBytes(state, scramblerKey.offsetScale);
  return state;
}

std::string rotorState() {
  std::string state(rotorKey.keyTable.begin(), rotorKey.keyTable.end());
  for (const RotorFormatSetup* format : {&rotorKey.tpx, &rotorKey.v7r}) {
    fuzz::appendBytes(state, format->count);
    fuzz::appendBytes(state, format->startValue);
    for (const RotorSetup& rotor : format->rotors) {
      fuzz::appendBytes(state, rotor.start);
      fuzz::appendBytes(state, rotor.length);
    }
  }
  fuzz::appendBytes(state, rotorKey.defaultCount);
  fuzz::appendBytes(state, rotorKey.defaultRotor.start);
  fuzz::appendBytes(state, rotorKey.defaultRotor.length);
  return state;
}

void fail(const char* what) {
  std::fprintf(stderr, "scrambler settings: %s\n", what);
  std::abort();
}

// Every byte value enciphered in one run and deciphered in another comes back.
void checkCipherRoundTrip(cRotor (*makeRotor)()) {
  cRotor encipher = makeRotor();
  cRotor decipher = makeRotor();
  for (int value = 0; value < 256; ++value) {
    const auto plain = static_cast<std::uint8_t>(value);
    if (decipher.decryptVal(encipher.encryptVal(plain)) != plain) fail("cipher does not invert");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::prepareProcess();
  fuzz::writeInput(scramblerSettingsPath(), data, size);
  scramblerKey = kDefaultScramblerKey;
  rotorKey = defaultRotorKey();

  const std::string scramblerBefore = scramblerState();
  if (loadScramblerSettings()) {
    if (!scramblerKeyProblem(scramblerKey).empty()) fail("an unusable scrambler key was taken");
  } else {
    fuzz::requireUnchanged("the scrambler key", scramblerBefore, scramblerState());
  }

  const std::string rotorBefore = rotorState();
  if (loadRotorSettings()) {
    if (!rotorKeyProblem(rotorKey).empty()) fail("an unusable cipher key was taken");
    checkCipherRoundTrip(tpxRotor);
    checkCipherRoundTrip(v7rRotor);
  } else {
    fuzz::requireUnchanged("the cipher key", rotorBefore, rotorState());
  }
  return 0;
}
