#include "sewing/run_resume_point.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "frontpanel/key_dispatch.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "platform/picture.h"
#include "sewing/calibration.h"
#include "sewing/placement.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "shell/startup.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

// Screens of the way back to the run that are not the run's own.
constexpr std::int16_t kHelpScreen = 2;
constexpr std::int16_t kHeadAccessScreen = 32;
constexpr std::int16_t kMovedAwayScreen = 3;
// The screens reached from the stopped screen, where the run still goes on from resumeStitch:
// motors off, the resume point, the needle stop and the thread tension.
constexpr std::int16_t kStoppedScreens[] = {kStoppedScreen, 13, 1, 65, 71};

struct Kept {
  KeptRun run;
  std::uint64_t pattern = 0;  // placedPatternPrint() when kept
  std::uint64_t machine = 0;  // machinePrint() when kept
  // The pattern margin's own height and width, which only the display board sets: taking
  // the machine window's settings at the next start clears them.
  float marginHeight = 0;
  float marginWidth = 0;
  // A section's end the run stood at, finished (its tie-off sewn), with its cut if made.
  FinishedEnd finishedEnd;
  // The run stood before the next section, the one before ended at its trim (the trim pause,
  // or a stop on the way to the next section).
  bool beforeTheNextSection = false;
};
std::optional<Kept>& kept() {
  static std::optional<Kept> run;
  return run;
}

// The pattern as the kept run's placement was made from it ("a", in its order and direction:
// the first and last points of some fills follow them), so that the placement drawn when the
// run comes back is the one its stitches were sewn from, whatever order the window's lines
// take meanwhile.
FlatLineTable& keptPatternLines() {
  static FlatLineTable lines;
  return lines;
}
std::int32_t keptPatternLineCount = 0;

void keepPlacedPattern() {
  const plotArray& placed = *thePlotObject.findArray("a");
  for (std::int32_t i = 1; i <= placed.count; ++i) {
    const singleSegment& line = placed.entry(i);
    keptPatternLines()(i) = {line.x1(), line.y1(), line.x2(), line.y2(), line.kolor(), 0};
  }
  keptPatternLineCount = placed.count;
}

// 64-bit FNV-1a over the bytes of the values fed, in order.
class Print {
 public:
  template <typename Value>
  Print& add(const Value& value) {
    unsigned char bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    for (unsigned char byte : bytes) hash_ = (hash_ ^ byte) * 1099511628211ull;
    return *this;
  }
  Print& add(const std::string& text) {
    add(text.size());
    for (char c : text) add(c);
    return *this;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// Spreads a row's print over all 64 bits, so that the sum of the rows' prints tells patterns
// apart (splitmix64's finaliser).
std::uint64_t mixed(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// One line of the pattern whichever way it runs.
std::uint64_t undirectedLinePrint(const FlatLine& line) {
  std::pair<double, double> from{line.x1, line.y1};
  std::pair<double, double> to{line.x2, line.y2};
  if (to < from) std::swap(from, to);
  return mixed(Print().add(from.first).add(from.second).add(to.first).add(to.second)
                   .add(line.colour).value());
}

// The pattern's lines in any order and direction, and the settings of the machine window that
// place it.
std::uint64_t placedPatternPrint() {
  std::uint64_t lines = 0;
  for (std::int32_t row = 1; row <= flatLineCount; ++row) lines += undirectedLinePrint(flatLines(row));
  const SewSettings& s = SewParameters;
  return Print()
      .add(flatLineCount)
      .add(lines)
      .add(s.placementMethod)
      .add(s.fillMethod)
      .add(s.patternMargin)
      .add(s.ditchMargin)
      .add(s.stitchesPerInch())
      .add(s.PreserveAngle)
      .value();
}

// What the kept stitches count on: the stitch table itself, the marked points of the
// placement, the calibration and the head.
std::uint64_t machinePrint() {
  Print print;
  print.add(lastStitch);
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    for (int column = 1; column <= kSewStitchColumns; ++column) print.add(sewStitchTable(i, column));
  }
  print.add(thePlotObject.markedPointCount);
  for (const plotObject::PlacePoint& point : thePlotObject.markedPoints) print.add(point.x).add(point.y);
  return print.add(sewingAreaWidth)
      .add(sewingAreaHeight)
      .add(encoderCountsPerInch.X)
      .add(encoderCountsPerInch.Y)
      .add(motorCountsPerInch.X)
      .add(motorCountsPerInch.Y)
      .add(motorPerEncoderCount.X)
      .add(motorPerEncoderCount.Y)
      .add(sewModelCode)
      .value();
}

// The run's screen the operator comes back to from the screen shown.
std::int16_t runScreenShown() {
  if (currentScreen == kHelpScreen) return savedScreen;
  if (currentScreen == kHeadAccessScreen || currentScreen == kMovedAwayScreen) {
    return static_cast<std::int16_t>(returnScreen);
  }
  return currentScreen;
}

bool withinTheTable(std::int32_t stitch) { return stitch >= 1 && stitch <= lastStitch; }

// The pattern the kept run was placed from, loaded for the placement again as a placement
// loads it but keeping the points marked, then placed, drawn and checked against the safety
// area as after any placement: the placement its stitches were sewn from.
void drawKeptPlacement() {
  if (keptPatternLineCount < 1) return;
  copySewParametersToPlot();
  thePlotObject.loadArray(keptPatternLines(), keptPatternLineCount, 0);
  thePlotObject.setStitchColor1 = rgb(0, 0, 255);
  thePlotObject.setStitchColor2 = rgb(200, 200, 255);
  redrawPlacement();
}

}  // namespace

std::int32_t stitchTheRunGoesOnFrom() {
  if (lastStitch < 1) return 0;
  const std::int16_t screen = runScreenShown();
  std::int32_t stitch = 0;
  if (std::find(std::begin(kStoppedScreens), std::end(kStoppedScreens), screen) !=
      std::end(kStoppedScreens)) {
    stitch = resumeStitch;
  } else if (screen == kTrimPauseScreen) {
    stitch = currentStitch + 1;  // the section before is ended: its tie-off sewn, thread cut
  } else if (screen == kSectionStartScreen) {
    stitch = currentStitch;
  }
  return withinTheTable(stitch) ? stitch : 0;
}

bool keepStoppedRun() {
  const std::int32_t stitch = stitchTheRunGoesOnFrom();
  if (stitch == 0) return false;
  const bool beforeTheNextSection =
      runScreenShown() == kTrimPauseScreen ||
      (runScreenShown() != kSectionStartScreen && standsBeforeTheNextSection());
  kept() = Kept{{stitch, lastStitch},
                placedPatternPrint(),
                machinePrint(),
                SewParameters.patternMarginHeight,
                SewParameters.patternMarginWidth,
                finishedSectionEnd(),
                beforeTheNextSection};
  keepPlacedPattern();
  return true;
}

KeptRun keptRun() { return kept() ? kept()->run : KeptRun{}; }

KeptRunFit keptRunFit() {
  if (!kept()) return KeptRunFit::none;
  if (kept()->machine != machinePrint()) return KeptRunFit::machineChanged;
  if (kept()->pattern != placedPatternPrint()) return KeptRunFit::otherPattern;
  return KeptRunFit::fits;
}

void dropKeptRun() { kept().reset(); }

bool bringBackKeptRun() {
  if (keptRunFit() != KeptRunFit::fits) return false;
  const Kept run = *std::exchange(kept(), std::nullopt);
  SewParameters.patternMarginHeight = run.marginHeight;
  SewParameters.patternMarginWidth = run.marginWidth;
  applyCalibratedArea();
  drawKeptPlacement();
  currentStitch = resumeStitch = run.run.stitch;
  setFinishedSectionEnd(run.finishedEnd.stitch == run.run.stitch ? run.finishedEnd : FinishedEnd{});
  standBeforeTheNextSection(run.beforeTheNextSection ? run.run.stitch : 0);
  clearStopForFreshStart();
  loadktScreen(kStoppedScreen);
  return true;
}

}  // namespace farnolia
