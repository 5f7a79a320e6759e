#pragma once

// The number scrambler of the program's own text files: every number is written offset by the
// next value of a seeded sequence, and the seed travels in the file so that the reader can take
// the offsets off again. One shared state serves one file at a time.
//
// The sequence and the offsets are shaped by a key of four constants kept in
// supt/auxfiles/scrambler.xml. The key is part of the file formats: files written with one key
// read back only with the same key.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace farnolia {

struct ScramblerKey {
  // The step F(s) = fraction of (stepMultiplier x s + stepIncrement), taken on s rounded to
  // five decimals, so that the state runs through the 100,000 five-decimal fractions.
  std::int64_t stepMultiplier;
  double stepIncrement;  // 0 <= increment < 1, at most five decimals
  double fallbackState;  // 0 < fallback < 1, at most five decimals: replaces a state of 0
  double offsetScale;    // S > 0: an offset is the state times S
};

// The multiplier is 1 more than a multiple of 20 and the increment's five digits share no
// factor with 10, so the step runs through all 100,000 fractions in one cycle; the fallback is
// the state that follows 0, so replacing 0 by it keeps that cycle.
inline constexpr ScramblerKey kDefaultScramblerKey{21421, 0.31337, 0.31337, 1000.0};

// The key in use; kDefaultScramblerKey until loadScramblerSettings reads the settings file.
extern ScramblerKey scramblerKey;

// The settings file in the program folder: supt/auxfiles/scrambler.xml.
std::string scramblerSettingsPath();

// Reads the key from the settings file. A missing file leaves the built-in key; a file with a
// missing or unusable value shows a message and leaves the built-in key. True when the file's
// key is in use.
bool loadScramblerSettings();

// Checks the key's values; the empty text when usable, else what is wrong.
std::string scramblerKeyProblem(const ScramblerKey& key);

// The current state of the sequence.
extern double scrambleState;

// Where seeds come from: a uniform draw from 0 (included) to 1 (excluded). The default draws
// from a generator seeded once from the clock; null restores it. Tests install fixed draws.
void setScrambleRandomSource(std::function<double()> draw);

// Draws a fresh seed (0 < seed < 1, five decimals), makes it the state and returns it.
double newScrambleSeed();
// The state becomes the fraction of the value; a fraction of 0 gives the fallback state.
void setScrambleSeed(double value);
// One step of the sequence.
void nextScrambleValue();
// One step, then value + state x S (scramble) or value - state x S (unscramble).
double scrambleNumber(double value);
double unscrambleNumber(double value);

// The text's characters (as Windows-1252 codes) scrambled, each field followed by ":", then
// the seed times S. Draws a fresh seed.
std::string scrambleText(std::string_view text);

// The plain text of a scrambled text. Refused (nullopt) when the seed field is missing, not a
// number or outside 0 < seed <= 1, when the text holds more than 10,000 fields, or when a
// field is not a number or does not give a character code 0..255.
std::optional<std::string> unscrambleText(std::string_view scrambled);

}  // namespace farnolia
