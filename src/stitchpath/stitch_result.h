#pragma once

// What the stitch path tells its callers when it cannot do a job: the kind of problem and the
// message the caller shows. Nothing is changed when a job is refused.

#include <string>

namespace farnolia {

enum class StitchOutcome {
  ok,
  tooManyStitches,   // more than 500,000 stitches or entries would be needed
  badCoordinates,    // a point lies too far out to be stored in thousandths of an inch
  noStitches,        // nothing to sew
  speedsInvalid,     // the speed settings would give speeds below 1 or no number
  profileUnreadable  // the machine's speed profile cannot be read
};

struct StitchResult {
  StitchOutcome outcome = StitchOutcome::ok;
  std::string title;
  std::string message;

  bool ok() const { return outcome == StitchOutcome::ok; }
};

StitchResult stitchSuccess();
StitchResult tooManyStitchesResult();
StitchResult stitchProblem(StitchOutcome outcome, const std::string& title,
                           const std::string& message);

// Shows a refused job's message in an OK box; does nothing for a job that succeeded.
void showStitchProblem(const StitchResult& result);

}  // namespace farnolia
