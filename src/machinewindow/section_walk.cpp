/*
 * Copies the pattern's rows into a local table in stitching order, then writes that table back
 * over flatLines. Each section is read forwards or backwards by its Reverse flag, and the gap to
 * the next one is closed when the mode or the user's answer says so. Until the whole walk has
 * passed the stop and size checks, flatLines stays untouched, so an abandoned walk needs no undo.
 */
#include "machinewindow/section_walk.h"

#include <cmath>
#include <vector>

#include "machinewindow/machine_busy.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/picture.h"

namespace farnolia {
namespace {

// Paces the animated walk: draws each row in red and pauses every `pace` rows.
class WalkAnimation {
 public:
  // Keeps a reference to `options`, which must outlive this object; rowCount must not be 0, as it
  // divides the pause time.
  WalkAnimation(const SectionWalkOptions& options, std::int32_t rowCount)
      : options_(options),
        picture_(machineViewPicture()),
        pace_(2 * options.animateSpeed + 1),
        pauseMs_(3000.0 / static_cast<double>(rowCount)) {
    if (picture_ != nullptr) picture_->DrawWidth = 2;
  }
  ~WalkAnimation() {
    if (picture_ != nullptr) picture_->DrawWidth = 1;
  }
  WalkAnimation(const WalkAnimation&) = delete;
  WalkAnimation& operator=(const WalkAnimation&) = delete;

  void show(const FlatLine& row) {
    if (picture_ != nullptr) picture_->Line(row.x1, row.y1, row.x2, row.y2, rgb(255, 0, 0));
    // Speed 2 gives a pace of 5: the first pause follows row 6, the next row 11, because the
    // counter restarts at 0 and is raised at once below.
    if (counter_ >= pace_) {
      if (options_.showProgress) options_.showProgress();
      // 1,000 rows give pauses of 3 ms; above 6,000 rows the pause rounds to 0.
      waitUntilTick(tickCount() + static_cast<std::int64_t>(std::llround(pauseMs_)));
      counter_ = 0;
    }
    ++counter_;
  }

 private:
  const SectionWalkOptions& options_;
  Picture* picture_;
  std::int32_t pace_;
  double pauseMs_;
  std::int32_t counter_ = 0;
};

// The section's row `row` in its walking direction.
FlatLine walkingRow(const PatternExtents& section, std::int32_t row) {
  FlatLine line = flatLines(row);
  if (section.Reverse) {
    std::swap(line.x1, line.x2);
    std::swap(line.y1, line.y2);
  }
  return line;
}

// Closes the gap between the last row written and `next`: moves next's start onto it when the
// gap is under two stitch lengths, else adds a connecting row in the previous row's colour.
void joinBreak(std::vector<FlatLine>& walked, FlatLine& next) {
  const FlatLine& previous = walked.back();
  // At 10 stitches per inch the limit is 0.2.
  const double limit = 2.0 / static_cast<double>(SewParameters.stitchesPerInch());
  if (getDistance(previous.x2, previous.y2, next.x1, next.y1) < limit) {
    next.x1 = previous.x2;
    next.y1 = previous.y2;
    return;
  }
  FlatLine connecting = previous;
  connecting.x1 = previous.x2;
  connecting.y1 = previous.y2;
  connecting.x2 = next.x1;
  connecting.y2 = next.y1;
  walked.push_back(connecting);
}

bool joinAfter(std::int32_t mode, std::int32_t position, bool checkBreaks) {
  if (checkBreaks) {
    return askUser("Pattern Break", "Do you wish to remove this break?", "Yes", "", "No") == "yes";
  }
  // The other modes are negative and match no position, since positions start at 1.
  return mode == kWalkJoinAll || mode == position;
}

}  // namespace

bool walkSections(std::int32_t mode, const SectionWalkOptions& options) {
  if (flatLineCount <= 0) return false;
  const bool animate = mode == kWalkAnimate;
  const bool checkBreaks = animate && options.checkBreaks;
  const bool hadSections = sectionCount > 0 && patternSections(sectionCount).lastRow() > 0;

  std::vector<FlatLine> walked;
  walked.reserve(static_cast<std::size_t>(flatLineCount) + static_cast<std::size_t>(sectionCount));
  {
    WalkAnimation animation(options, flatLineCount);
    bool joinNext = false;
    for (std::int32_t position = 1; position <= sectionCount; ++position) {
      const PatternExtents& section = patternSections(sectionOrder.at(static_cast<std::size_t>(position)));
      const std::int32_t step = section.Reverse ? -1 : 1;
      const std::int32_t first = section.Reverse ? section.lastRow() : section.firstRow();
      const std::int32_t last = section.Reverse ? section.firstRow() : section.lastRow();
      // A reversed section with rows 10 to 14 runs from 14 down to 10 and ends at 9; comparing
      // with != serves both directions.
      for (std::int32_t row = first; row != last + step; row += step) {
        // The window closes while it animates: the walk ends and the pattern stays as it was.
        if (animate && machineStopRequested()) {
          drawAllSections();
          return false;
        }
        FlatLine line = walkingRow(section, row);
        if (animate) animation.show(line);
        if (joinNext) {
          // The join waits for the next section's first row, as it needs both ends of the gap, and
          // may move this row's start before it is stored.
          joinBreak(walked, line);
          joinNext = false;
        }
        walked.push_back(line);
      }
      // Nothing follows the last section, so no break is joined or asked about there.
      if (position < sectionCount) joinNext = joinAfter(mode, position, checkBreaks);
    }
  }

  // Connecting rows can push the result past the table's size, so this is checked before the first
  // row is written back.
  if (walked.size() > static_cast<std::size_t>(kMaxWalkRows)) {
    askUser("Too Many Lines",
            "Joining these breaks would pass the limit of 499,999 lines. The pattern was not changed.",
            "OK", "", "");
    drawAllSections();
    return false;
  }
  flatLineCount = static_cast<std::int32_t>(walked.size());
  for (std::int32_t row = 1; row <= flatLineCount; ++row) flatLines(row) = walked[static_cast<std::size_t>(row - 1)];
  if (hadSections) {
    // The sections still describe the old row numbers, so they are rebuilt before anything is
    // drawn from them.
    buildFlatSections();
    drawAllSections();
  }
  return true;
}

}  // namespace farnolia
