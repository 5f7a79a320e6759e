/*
 * Builds the results that stitch jobs return and puts the refused ones before the user.
 */
#include "stitchpath/stitch_result.h"

#include "pattern/helpers.h"

namespace farnolia {

// The struct's defaults make this an ok outcome with empty texts.
StitchResult stitchSuccess() { return {}; }

// The limit is spelled out in the text, so changing it means changing this message too.
StitchResult tooManyStitchesResult() {
  return stitchProblem(StitchOutcome::tooManyStitches, "Too Many Stitches",
                       "The stitch path would need more than 500,000 stitches. "
                       "Use a smaller pattern or fewer stitches per inch.");
}

StitchResult stitchProblem(StitchOutcome outcome, const std::string& title,
                           const std::string& message) {
  return StitchResult{outcome, title, message};
}

void showStitchProblem(const StitchResult& result) {
  if (result.ok()) return;
  askUser(result.title, result.message, "", "OK", "");
}

}  // namespace farnolia
