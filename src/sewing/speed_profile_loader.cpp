/*
 * Turns one head model's block of the machine settings XML into the speed, ramp and angle settings
 * of the shared thePlotObject. The text is narrowed step by step, from file to model block to
 * speed group to single tags, and each step that finds nothing returns its own problem message.
 * Values are parsed into locals and checked first; the assignments come last, so a refused load
 * leaves the earlier settings whole rather than half replaced.
 */
#include "sewing/speed_profile_loader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "common/number_text.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "documents/tagged_text.h"
#include "frontpanel/front_panel.h"
#include "platform/program_folder.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

constexpr const char* kMachinesFile = "supt\\auxfiles\\Machines.xml";

StitchResult profileProblem(const std::string& message) {
  return stitchProblem(StitchOutcome::profileUnreadable, "Cannot Sew", message);
}

// An unmatched mode, including one in other letter case such as "fast", gives an empty name, which
// the loader takes as "search the whole model block".
std::string groupOf(const std::string& speedMode) {
  if (speedMode == "Fast") return "High";
  if (speedMode == "Med") return "Med";
  if (speedMode == "Slow") return "Low";
  return {};
}

// The whole text as one number ('.' for the decimal point); nothing when it is not one.
std::optional<double> wholeNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // std::from_chars accepts a minus sign but no leading plus, so "+2.5" is parsed from the 2 on.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  // Requiring stop to reach the end refuses trailing text such as "2.5in"; the isfinite test is
  // needed because from_chars also reads "inf" and "nan".
  if (error != std::errc() || stop != end || begin == end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::optional<std::int32_t> wholeSteps(const std::string& text) {
  const double rounded = roundHalfEven(leadingNumber(text));
  // The range is tested before the cast, since converting an out-of-range double to an integer is
  // undefined; the negated form also catches NaN, for which both comparisons are false.
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

bool isSpeedStep(double speed) { return speed >= 1 && speed <= 26; }

}  // namespace

StitchResult loadMachineSpeedProfile(const std::string& speedMode,
                                     const std::string& headModelCode) {
  if (!readFileToString(joinPath(programFolder(), kMachinesFile))) {
    return profileProblem("The machine settings file supt/auxfiles/Machines.xml cannot be read.");
  }
  const std::string model = extractTag(fileString, "ID_" + headModelCode);
  if (model.empty()) {
    return profileProblem("The machine settings file supt/auxfiles/Machines.xml has no entry for "
                          "head model " + headModelCode + ": its speeds are not known, and "
                          "nothing can be sewn or traced on it.");
  }
  const std::string groupName = groupOf(speedMode);
  // With no group name the model block itself is searched; it was found non-empty above, so the
  // refusal below concerns named groups only.
  const std::string group = groupName.empty() ? model : extractTag(model, groupName);
  if (group.empty()) {
    return profileProblem("Machines.xml has no " + groupName + " speed settings for head model " +
                          headModelCode + ".");
  }

  auto number = [&](const char* key) { return wholeNumber(extractTag(group, key)); };
  const std::optional<double> rin = number("RIN"), rou = number("ROU");
  const std::optional<double> amx = number("AMX"), amn = number("AMN");
  const std::optional<std::int32_t> qsi = wholeSteps(extractTag(group, "QSI"));
  const std::optional<std::int32_t> qso = wholeSteps(extractTag(group, "QSO"));
  const std::pair<const char*, bool> required[] = {
      {"RIN", rin.has_value()}, {"ROU", rou.has_value()}, {"AMX", amx.has_value()},
      {"AMN", amn.has_value()}, {"QSI", qsi.has_value()}, {"QSO", qso.has_value()}};
  // Past this loop each optional holds a value, which the dereferences at the end rely on.
  for (const auto& [key, present] : required) {
    if (!present) {
      return profileProblem(std::string("The speed setting ") + key + " of head model " +
                            headModelCode + " in Machines.xml is missing or not a number.");
    }
  }

  // Speeds travel to the board as the letters "A" (1) to "Z" (26); anything else would
  // send a character the board does not know.
  const double maxSpeed = leadingNumber(extractTag(group, "SMX"));
  const double minSpeed = leadingNumber(extractTag(group, "SMN"));
  if (!isSpeedStep(maxSpeed) || !isSpeedStep(minSpeed)) {
    frontPanel.changeFooterText("PROFILE ERROR");
    return stitchProblem(StitchOutcome::speedsInvalid, "Cannot Sew", "The speeds SMX and SMN of head model " + headModelCode +
                          " in Machines.xml must lie between 1 and 26.");
  }
  thePlotObject.maxSpeed = maxSpeed;
  thePlotObject.minSpeed = minSpeed;
  // Quarter inches become inches, so RIN 6 gives 1.5.
  thePlotObject.rampLengthIn = *rin * 0.25;
  thePlotObject.rampLengthOut = *rou * 0.25;
  // Units of 5 degrees become degrees, so AMX 9 gives 45.
  thePlotObject.angleMax = *amx * 5;
  thePlotObject.angleMin = *amn * 5;
  thePlotObject.machVsSewOffsetRampIn = *qsi;
  thePlotObject.machVsSewOffsetRampOut = *qso;
  return stitchSuccess();
}

}  // namespace farnolia
