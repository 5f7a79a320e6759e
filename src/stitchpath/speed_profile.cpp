// The speed profile: a sew speed and a machine speed for every stitch, slow in sharp corners
// and at section ends, ramped between, with a trim mark on the last stitch of every section
// but the last. Speeds are worked in thousandths of a step, then turned into whole steps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "stitchpath/plot_object.h"
#include "stitchpath/sew_stitch_table.h"
#include "stitchpath/stitch_geometry.h"

namespace farnolia {

namespace {

constexpr int kSewSpeed = 5;
constexpr int kMachineSpeed = 6;
// At most two speed steps up or down from one stitch to the next.
constexpr double kMaxRampStep = 2000;
// Far above any machine; keeps thousandths of a step inside 32 bits.
constexpr double kHighestSpeed = 2000000;

double rampStep(double maxSpeed, double minSpeed, double stitchesPerInch, double rampLength) {
  const double distance = stitchesPerInch * rampLength;
  if (!(distance > 0) || !std::isfinite(distance)) return kMaxRampStep;  // no ramp: steepest
  return std::min(kMaxRampStep, 1000 * (maxSpeed - minSpeed) / distance);
}

// Thousandths of a step as stored; false when the value does not fit a row.
bool storeSpeed(std::int32_t& cell, double thousandths) { return roundInto(thousandths, cell); }

// Thousandths to whole steps, halves to even: in whole numbers, as a double division and
// roundHalfEven give it (a half is exact there, and every other remainder lies far from one).
std::int32_t wholeSteps(std::int32_t thousandths) {
  const std::int32_t steps = thousandths / 1000;
  const std::int32_t rest = thousandths % 1000;  // the sign of thousandths
  const std::int32_t away = rest < 0 ? -1 : 1;
  const std::int32_t size = rest < 0 ? -rest : rest;
  if (size > 500 || (size == 500 && steps % 2 != 0)) return steps + away;
  return steps;
}

StitchResult speedProblem(const std::string& detail) {
  return stitchProblem(StitchOutcome::speedsInvalid, "Cannot Sew",
                       detail + " Check the speed settings of this machine.");
}

}  // namespace

double plotObject::speedForAngle(double angle) const {
  if (angle <= angleMin) return minSpeed;
  if (angle >= angleMax) return maxSpeed;
  return minSpeed + (angle - angleMin) * (maxSpeed - minSpeed) / (angleMax - angleMin);
}

StitchResult plotObject::checkSpeedSettings() const {
  for (double value : {maxSpeed, minSpeed, angleMax, angleMin}) {
    if (!std::isfinite(value)) return speedProblem("A speed setting is not a number.");
  }
  if (std::fabs(maxSpeed) > kHighestSpeed || std::fabs(minSpeed) > kHighestSpeed) {
    return speedProblem("The speeds are out of range.");
  }
  if (roundHalfEven(roundHalfEven(minSpeed * 1000) / 1000) < 1) {
    return speedProblem("The slowest speed (" + formatGeneral(minSpeed) + ") is below 1.");
  }
  if (maxSpeed < minSpeed) {
    return speedProblem("The fastest speed (" + formatGeneral(maxSpeed) +
                        ") is below the slowest (" + formatGeneral(minSpeed) + ").");
  }
  return stitchSuccess();
}

StitchResult plotObject::setSpeedNew(SewStitchTable& table, const plotArray& stitches,
                                     std::int32_t count) {
  if (count < 1) {
    return stitchProblem(StitchOutcome::noStitches, "Nothing to Sew",
                         "There are no stitches to sew.");
  }
  if (StitchResult settings = checkSpeedSettings(); !settings.ok()) return settings;

  const std::int32_t n = count;
  const sectionInfo& sections = stitches.sections;
  const std::int32_t sectionTotal = sections.totalSections();
  bool allFit = true;
  auto setBoth = [&](std::int32_t row, double thousandths) {
    allFit &= storeSpeed(table(row, kSewSpeed), thousandths);
    table(row, kMachineSpeed) = table(row, kSewSpeed);
  };
  const double slowest = roundHalfEven(minSpeed * 1000);
  const double fastest = roundHalfEven(maxSpeed * 1000);

  // Corner speeds: the stitch that ends in a corner gets the speed of the corner's angle.
  for (std::int32_t i = 2; i <= n; ++i) {
    const double turn = turnAngle(stitches.entry(i).degAngle(), stitches.entry(i - 1).degAngle());
    setBoth(i - 1, speedForAngle(180 - turn) * 1000);
  }
  // Section ends and path ends run slowest.
  for (std::int32_t s = 1; s <= sectionTotal; ++s) {
    setBoth(sections.first(s), slowest);
    setBoth(sections.Last(s), slowest);
  }
  setBoth(1, slowest);
  setBoth(n, slowest);

  const double stepIn = rampStep(maxSpeed, minSpeed, stitchesPerInch(), rampLengthIn);
  const double stepOut = rampStep(maxSpeed, minSpeed, stitchesPerInch(), rampLengthOut);
  const std::int64_t offsetIn = machVsSewOffsetRampIn;
  const std::int64_t offsetOut = machVsSewOffsetRampOut;

  // Slowing down ahead of a slow stitch; the machine runs offsetIn steps below the sew speed.
  for (std::int32_t i = n - 1; i >= 1; --i) {
    const std::int32_t next = table(i + 1, kSewSpeed);
    if (table(i, kSewSpeed) - static_cast<double>(next) <= stepIn) continue;
    allFit &= storeSpeed(table(i, kSewSpeed), next + stepIn);
    const std::int64_t sew = table(i, kSewSpeed);
    if (sew >= (offsetIn + 1) * 1000) {
      const double machine = std::max(static_cast<double>(sew - 1000 * offsetIn), slowest);
      allFit &= storeSpeed(table(i, kMachineSpeed), machine);
    }
  }
  // Speeding up after a slow stitch; the machine runs offsetOut steps above the sew speed.
  for (std::int32_t i = 2; i <= n; ++i) {
    const std::int32_t previous = table(i - 1, kSewSpeed);
    if (table(i, kSewSpeed) - static_cast<double>(previous) <= stepOut) continue;
    allFit &= storeSpeed(table(i, kSewSpeed), previous + stepOut);
    const std::int64_t sew = table(i, kSewSpeed);
    if (static_cast<double>(sew) <= (maxSpeed - static_cast<double>(offsetOut)) * 1000) {
      const double machine = std::min(static_cast<double>(sew + 1000 * offsetOut), fastest);
      allFit &= storeSpeed(table(i, kMachineSpeed), machine);
    }
  }

  // Whole steps; every speed must be a step of at least 1.
  for (std::int32_t i = 1; i <= n; ++i) {
    for (int column : {kSewSpeed, kMachineSpeed}) {
      std::int32_t& cell = table(i, column);
      cell = wholeSteps(cell);
      allFit &= cell >= 1;
    }
  }
  if (!allFit) return speedProblem("The speed settings give speeds below 1 on some stitches.");

  // Trim after the last stitch of every section but the last.
  for (std::int32_t s = 1; s < sectionTotal; ++s) {
    const std::int32_t last = sections.Last(s);
    table(last, kSewSpeed) = -table(last, kSewSpeed);
    table(last, kMachineSpeed) = -table(last, kMachineSpeed);
  }
  return stitchSuccess();
}

}  // namespace farnolia
