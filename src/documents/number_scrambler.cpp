/*
 * Offsets numbers by a seeded sequence and takes the offsets off again. newScrambleSeed or
 * setScrambleSeed sets scrambleState, and each scrambleNumber or unscrambleNumber call first moves
 * it one step. A reader therefore needs the writer's key, the same seed and the same number of
 * steps before each value. scrambleText and unscrambleText start their own sequence in that same
 * state, so calling one between a file's numbers breaks off the file's sequence.
 */
#include "documents/number_scrambler.h"

#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_file.h"
#include "documents/document_lines.h"
#include "documents/list_split.h"
#include "documents/tagged_text.h"
#include "pattern/helpers.h"
#include "platform/program_folder.h"
#include "shell/file_helpers.h"

namespace farnolia {

ScramblerKey scramblerKey = kDefaultScramblerKey;
double scrambleState = 0;

namespace {

constexpr double kFiveDecimals = 100000.0;
constexpr std::int64_t kStates = 100000;
// Fields of a scrambled text: 9,999 characters and the seed field.
constexpr std::size_t kMostTextFields = 10000;

std::function<double()>& randomSource() {
  static std::function<double()> source;
  return source;
}

double clockSeededDraw() {
  static std::mt19937_64 generator(static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

// The tolerance allows for binary fractions: a five-decimal value times 100000 may miss its whole
// number slightly.
bool hasAtMostFiveDecimals(double value) {
  const double scaled = value * kFiveDecimals;
  return std::fabs(scaled - roundHalfEven(scaled)) < 1e-6;
}

std::int64_t fiveDecimalUnits(double value) {
  return static_cast<std::int64_t>(roundHalfEven(value * kFiveDecimals));
}

double stateOrFallback(double state) { return state == 0 ? scramblerKey.fallbackState : state; }

double offset() { return scrambleState * scramblerKey.offsetScale; }

}  // namespace

std::string scramblerSettingsPath() {
  return addBackslash(programFolder().string()) + "supt/auxfiles/scrambler.xml";
}

std::string scramblerKeyProblem(const ScramblerKey& key) {
  // The upper limit keeps the product in nextScrambleValue within 64 bits: 1E+12 times 99999 is
  // about 1E+17.
  if (key.stepMultiplier < 1 || key.stepMultiplier > 1000000000000LL) {
    return "the step multiplier must be a whole number from 1 to 1E+12";
  }
  // Written as a negated range so that NaN, which fails both comparisons, is reported too.
  if (!(key.stepIncrement >= 0 && key.stepIncrement < 1) ||
      !hasAtMostFiveDecimals(key.stepIncrement)) {
    return "the step increment must be a fraction from 0 to below 1 with at most five decimals";
  }
  if (!(key.fallbackState > 0 && key.fallbackState < 1) ||
      !hasAtMostFiveDecimals(key.fallbackState)) {
    return "the fallback state must be a fraction above 0 and below 1 with at most five decimals";
  }
  if (!(key.offsetScale > 0 && key.offsetScale <= 1000000)) {
    return "the offset scale must be above 0 and at most 1000000";
  }
  return {};
}

bool loadScramblerSettings() {
  const std::string path = scramblerSettingsPath();
  if (!fileExists(path)) return false;
  const std::string text = readWholeFile(path);
  const auto value = [&](const char* tag) { return numberOfText(extractTag(text, tag)); };
  const auto multiplier = value("StepMultiplier");
  const auto increment = value("StepIncrement");
  const auto fallback = value("FallbackState");
  const auto scale = value("OffsetScale");
  std::string problem;
  ScramblerKey key = kDefaultScramblerKey;
  if (!multiplier || !increment || !fallback || !scale) {
    problem = "a value is missing or is not a number";
  } else if (*multiplier != std::floor(*multiplier) || std::fabs(*multiplier) > 1e15) {
    problem = "the step multiplier must be a whole number from 1 to 1E+12";
  } else {
    // The size test comes before this cast because converting a double outside the 64-bit range is
    // undefined.
    key = ScramblerKey{static_cast<std::int64_t>(*multiplier), *increment, *fallback, *scale};
    problem = scramblerKeyProblem(key);
  }
  if (!problem.empty()) {
    askUser("Scrambler Settings",
            "The settings file " + path + " cannot be used: " + problem +
                ". The built-in values are used.",
            "", "OK", "");
    // This also drops a key set by an earlier load, whereas a missing file leaves the key as it
    // is.
    scramblerKey = kDefaultScramblerKey;
    return false;
  }
  scramblerKey = key;
  return true;
}

void setScrambleRandomSource(std::function<double()> draw) { randomSource() = std::move(draw); }

// A draw of 0.999996 rounds to 1 and becomes 0.99999. A draw that rounds to 0 ends as the fallback
// state, and the returned value already includes that replacement.
double newScrambleSeed() {
  const double draw = randomSource() ? randomSource()() : clockSeededDraw();
  double seed = roundToDecimals(draw, 5);
  // The count line of a pattern file adds the seed to the count: it must stay below 1.
  if (!(seed < 1)) seed = 1 - 1 / kFiveDecimals;
  if (!(seed > 0)) seed = 0;
  scrambleState = stateOrFallback(seed);
  return scrambleState;
}

// floor rounds down, so 12.25 gives 0.25 and -0.25 gives 0.75. A value that is not finite gives
// the fallback state.
void setScrambleSeed(double value) {
  const double fraction = std::isfinite(value) ? value - std::floor(value) : 0;
  scrambleState = stateOrFallback(fraction);
}

// Steps in whole units of 0.00001, so rounding errors do not add up between writer and reader.
// With the default key a state of 0.5 is k = 50000; 21421 x 50000 + 31337 = 1071081337, whose last
// five digits give 0.81337.
void nextScrambleValue() {
  const std::int64_t k = fiveDecimalUnits(std::isfinite(scrambleState) ? scrambleState : 0);
  const std::int64_t step =
      scramblerKey.stepMultiplier * k + fiveDecimalUnits(scramblerKey.stepIncrement);
  const std::int64_t next = ((step % kStates) + kStates) % kStates;
  scrambleState = stateOrFallback(static_cast<double>(next) / kFiveDecimals);
}

// With the default key and a state of 0.5, the value 65 becomes 65 + 813.37 = 878.37.
double scrambleNumber(double value) {
  nextScrambleValue();
  return value + offset();
}

double unscrambleNumber(double value) {
  nextScrambleValue();
  return value - offset();
}

// The seed is kept apart because each character moves the state. It is written last: with the
// default key and a seed of 0.5, the text "A" gives the fields 878.37 and 500.
std::string scrambleText(std::string_view text) {
  const std::string bytes = utf8ToCp1252(text);
  const double seed = newScrambleSeed();
  std::string scrambled;
  for (const char byte : bytes) {
    scrambled += formatGeneral(scrambleNumber(static_cast<unsigned char>(byte)));
    scrambled += ':';
  }
  scrambled += formatGeneral(seed * scramblerKey.offsetScale);
  return scrambled;
}

std::optional<std::string> unscrambleText(std::string_view scrambled) {
  // One place more than the fields, as splitList puts the count in place 0.
  std::vector<std::string> fields(kMostTextFields + 1);
  std::int16_t count = 0;
  try {
    count = splitList(std::string(scrambled), fields, ":");
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
  if (count < 1) return std::nullopt;
  // The last field is the seed and must be restored before the others can be read: 500 / 1000
  // gives 0.5.
  const auto seedField = numberOfText(fields[static_cast<std::size_t>(count)]);
  if (!seedField) return std::nullopt;
  const double seed = *seedField / scramblerKey.offsetScale;
  if (!(seed > 0 && seed <= 1)) return std::nullopt;
  scrambleState = seed;
  std::string bytes;
  for (std::size_t i = 1; i < static_cast<std::size_t>(count); ++i) {
    const auto field = numberOfText(fields[i]);
    if (!field) return std::nullopt;
    // Rounding removes the small error left by the decimal text and the subtraction.
    const double code = roundHalfEven(unscrambleNumber(*field));
    if (!(code >= 0 && code <= 255)) return std::nullopt;
    // Going through unsigned char keeps the codes 128 to 255, which a signed char cannot hold.
    bytes += static_cast<char>(static_cast<unsigned char>(code));
  }
  return cp1252ToUtf8(bytes);
}

}  // namespace farnolia
