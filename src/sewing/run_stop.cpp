/*
 * Keeps the causes of an asked stop as bits of one byte, with a 0-or-1 word beside it that
 * setCauses derives from that byte at each change.
 */
#include "sewing/run_stop.h"

namespace farnolia {

namespace {

std::uint8_t askedCauses = 0;
std::int16_t stopAsked = 0;

std::uint8_t bitOf(StopCause cause) { return static_cast<std::uint8_t>(cause); }

void setCauses(std::uint8_t causes) {
  askedCauses = causes;
  stopAsked = causes != 0 ? 1 : 0;
}

// Drops one cause; the stop stays asked for any other.
void forget(StopCause cause) {
  if ((askedCauses & bitOf(cause)) == 0) return;
  // With key (1) and headFault (4) asked the byte is 5; forgetting headFault leaves 1, so
  // stopAsked stays 1.
  setCauses(static_cast<std::uint8_t>(askedCauses & ~bitOf(cause)));
}

}  // namespace

const std::int16_t& faultFlag = stopAsked;

void askStop(StopCause cause) { setCauses(static_cast<std::uint8_t>(askedCauses | bitOf(cause))); }

bool stopAskedFor(StopCause cause) { return (askedCauses & bitOf(cause)) != 0; }

StopCauses takeUpStop() {
  // Copied before the clearing, which would otherwise leave no causes to answer.
  const StopCauses answered(askedCauses);
  setCauses(0);
  return answered;
}

void forgetHeadNotRunning() { forget(StopCause::headNotRunning); }

void forgetHeadFault() { forget(StopCause::headFault); }

void clearStopForFreshStart() { setCauses(0); }

}  // namespace farnolia
