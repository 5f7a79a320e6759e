#include "sewing/run_stop.h"

namespace farnolia {

std::int16_t faultFlag = 0;

namespace {

std::uint8_t askedCauses = 0;

std::uint8_t bitOf(StopCause cause) { return static_cast<std::uint8_t>(cause); }

// What is asked: nothing while faultFlag says no stop is asked (whatever was noted before).
std::uint8_t causesAsked() { return faultFlag == 1 ? askedCauses : 0; }

void setCauses(std::uint8_t causes) {
  askedCauses = causes;
  faultFlag = causes != 0 ? 1 : 0;
}

// Drops one cause; the stop stays asked for any other.
void forget(StopCause cause) {
  if ((causesAsked() & bitOf(cause)) == 0) return;
  setCauses(static_cast<std::uint8_t>(causesAsked() & ~bitOf(cause)));
}

}  // namespace

void askStop(StopCause cause) { setCauses(static_cast<std::uint8_t>(causesAsked() | bitOf(cause))); }

bool stopAskedFor(StopCause cause) { return (causesAsked() & bitOf(cause)) != 0; }

StopCauses takeUpStop() {
  const StopCauses answered(causesAsked());
  setCauses(0);
  return answered;
}

void forgetHeadNotRunning() { forget(StopCause::headNotRunning); }

void forgetHeadFault() { forget(StopCause::headFault); }

void clearStopForFreshStart() { setCauses(0); }

}  // namespace farnolia
