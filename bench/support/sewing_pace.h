#pragma once

// The pace of the sewing run as a quilter sews, measured on the simulated boards and the fake
// clock: a pattern made of flat lines is placed on a calibrated machine, stitched through the
// program's own stitch path with a speed profile of the shipped Machines.xml, and sewn from
// its first stitch as the At Start screen's key 8 sews it. The motor board records what it
// did (sim/motor_timeline.h), and from that record come:
//
//   - for the sewing itself (PaceFigures), per run of the head: the time from its first move
//     to its last, the moves' own time, the stands of the carriage between two moves while the
//     head runs (each a pile of stitches in one place on a real machine), and the fixed waits
//     from the head's start to the first move and from the last move to its stop;
//   - how closely the run keeps watch on the carriage (longestUnansweredHeadOn): the longest
//     time the head ran between two answers of the board that tell where the carriage is, which
//     bounds how late a limit switch or a carriage off its path is seen;
//   - between two sections (gapSteps, gapFrames): the time from the last stitch of one to the
//     first stitch of the next, in the steps the program takes there, and its motor frames.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_navigation.h"
#include "frontpanel/screen_files.h"
#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/panel_road.h"
#include "sewing/placement.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "shell/startup.h"
#include "sim/motor_timeline.h"
#include "sim/sim_boards.h"
#include "stitchpath/plot_object.h"
#include "support/bench_sim.h"
#include "support/sewing_soak.h"
#include "sewing/run_stop.h"

namespace farnolia::pace {

// ---- Patterns ------------------------------------------------------------------------------

struct Point {
  double x = 0, y = 0;
};
using Polyline = std::vector<Point>;

inline constexpr double kPi = 3.14159265358979323846;

// The flat lines of the polylines, each one section (the next one begins elsewhere).
inline void loadFlatLines(const std::vector<Polyline>& lines) {
  clearFlatLines();
  for (const Polyline& line : lines) {
    for (std::size_t k = 1; k < line.size(); ++k) {
      addFlatLine(line[k - 1].x, line[k - 1].y, line[k].x, line[k].y, 7);
    }
  }
}

// A row of `loops` loops (a trochoid) `length` inches long, each `height` inches tall: ten of
// them make 934 stitches at 11 stitches per inch.
inline Polyline loopsRow(int loops, double length = 30, double height = 2.618) {
  const double advance = length / (2 * kPi * loops);  // the rolling circle's radius
  const double reach = height / 2;                    // the pen's distance from its centre
  constexpr int kPointsPerLoop = 96;
  Polyline line;
  for (int k = 0; k <= loops * kPointsPerLoop; ++k) {
    const double t = kPi + 2 * kPi * k / kPointsPerLoop;
    line.push_back({advance * t - reach * std::sin(t), reach * (1 - std::cos(t))});
  }
  return line;
}

// A meander of `rows` waves `length` inches long (three inches a wave, `amplitude` either
// side of the row's line), rows two inches apart, each turning into the next on a half circle:
// six rows make 2,779 stitches at 11 stitches per inch.
inline Polyline meander(int rows, double length = 30, double amplitude = 0.601) {
  constexpr double kWave = 3, kPitch = 2;
  constexpr int kPointsPerInch = 16, kPointsPerTurn = 32;
  const int points = static_cast<int>(length * kPointsPerInch);
  Polyline line;
  for (int row = 0; row < rows; ++row) {
    const double y0 = row * kPitch;
    const bool rightwards = row % 2 == 0;
    for (int k = row == 0 ? 0 : 1; k <= points; ++k) {
      const double x = length * (rightwards ? k : points - k) / points;
      line.push_back({x, y0 + amplitude * std::sin(2 * kPi * x / kWave)});
    }
    if (row + 1 == rows) break;
    // Half a circle outwards from this row's end to the next row's start.
    for (int k = 1; k < kPointsPerTurn; ++k) {
      const double angle = -kPi / 2 + kPi * k / kPointsPerTurn;
      const double side = rightwards ? 1 : -1;
      line.push_back({(rightwards ? length : 0) + side * kPitch / 2 * std::cos(angle),
                      y0 + kPitch / 2 + kPitch / 2 * std::sin(angle)});
    }
  }
  return line;
}

// `count` five-pointed stars three inches across, side by side four inches apart: a section
// each.
inline std::vector<Polyline> stars(int count) {
  constexpr double kOuter = 1.5, kInner = 0.6, kApart = 4;
  std::vector<Polyline> lines;
  for (int s = 0; s < count; ++s) {
    Polyline star;
    for (int k = 0; k <= 10; ++k) {
      const double radius = k % 2 == 0 ? kOuter : kInner;
      const double angle = -kPi / 2 + kPi * k / 5;
      star.push_back({kOuter + s * kApart + radius * std::cos(angle),
                      kOuter + radius * std::sin(angle)});
    }
    lines.push_back(star);
  }
  return lines;
}

// ---- The machine -----------------------------------------------------------------------------

// How the quilter sews: speed profile ("Fast", "Med", "Slow": High, Med, Low), stitches per
// inch, tie-off passes (the machine window starts with 2), the cut at every trim (-1) or not
// (0); no pause at a trim.
struct SewingChoice {
  std::string speed = "Med";
  int stitchesPerInch = 11;
  int tieOffs = 0;
  std::int32_t autoTrimCut = 0;
};

// The time bytes take on the link: none (the fake link), the link's real timing at its worst
// (256,000 baud, the adapter's latency timer at 16 ms on every answer), or with the latency
// timer's wait drawn per answer (1-16 ms) from a seed.
enum class PaceLink { fake, worstCase, drawn };

inline const char* linkName(PaceLink link) {
  switch (link) {
    case PaceLink::worstCase: return "worst";
    case PaceLink::drawn: return "drawn";
    case PaceLink::fake: break;
  }
  return "fake";
}

inline SimLinkTiming linkTiming(PaceLink link, std::uint64_t seed = 1) {
  switch (link) {
    case PaceLink::worstCase: return SimLinkTiming::worstCase();
    case PaceLink::drawn: return SimLinkTiming::realistic(seed);
    case PaceLink::fake: break;
  }
  return {};
}

// A head of the given model on the simulated boards, its own program folder seeded from the
// installed template (screens, the shipped Machines.xml), the display board's keys working,
// and a sewing area of 44 x 30 inches calibrated by the keys as an operator does it.
class PaceMachine {
 public:
  // link: the time bytes take on the link (linkTiming).
  explicit PaceMachine(int headModel, const SimLinkTiming& link = {}) {
    folder_ = std::filesystem::temp_directory_path() /
              ("farnolia-pace-" + std::to_string(::getpid()) + "-" + std::to_string(headModel));
    setProgramFolder(folder_);
    std::string error;
    if (!seedProgramFolder(folder_, installedProgramTemplate(), &error)) {
      problem_ = "the program folder could not be prepared: " + error;
      return;
    }
    machine_ = bench::openSimMachine(headModel, false, link);
    if (!machine_) {
      problem_ = "the simulated boards were not identified";
      return;
    }
    forgetTheLastRun();
    if (loadScreenFolder(installedProgramTemplate() / "supt" / "Resources").loaded == 0) {
      problem_ = "no screen files";
      return;
    }
    installPanelRoad();
    installPanelNavigation();
    loadTension();  // the head's thread tension, which the cut sets again afterwards
    setDialogBackend(&operator_);
    if (!calibrateByKeys()) problem_ = "the sewing area could not be calibrated by the keys";
  }

  ~PaceMachine() {
    setDialogBackend(dialogsBefore_);
    if (machine_) machine_->motor().setTimeline(nullptr);
    thePlotObject.clearDestObj();
    forgetTheLastRun();
    closeDevices();
    setFtdiBackend(nullptr);
    resetWireProtocol();
    clearKeyActions();
    useFakeClock(false);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    setProgramFolder(folderBefore_);
  }
  PaceMachine(const PaceMachine&) = delete;
  PaceMachine& operator=(const PaceMachine&) = delete;

  // Empty when the machine is ready; else why not.
  const std::string& problem() const { return problem_; }

  // Places the pattern (the polylines) two inches in from the area's origin and stitches it
  // with the choice; false when the program made no stitch table.
  bool place(const std::vector<Polyline>& lines, const SewingChoice& choice) {
    SewParameters.setStitchesPerInch(static_cast<std::int16_t>(choice.stitchesPerInch));
    SewParameters.tieOffs = static_cast<std::int16_t>(choice.tieOffs);
    SewParameters.TrimPause = 0;
    autoTrimCut = choice.autoTrimCut;
    thePlotObject.speedSelect = choice.speed;
    applyCalibratedArea();
    copySewParametersToPlot();
    loadFlatLines(lines);
    if (!thePlotObject.loadArray(flatLines, flatLineCount, 0).ok()) return false;
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0, minX = 0, minY = 0, maxX = 0, maxY = 0,
           centreX = 0, centreY = 0, width = 0, height = 0;
    thePlotObject.GetExtents("a", firstX, firstY, lastX, lastY, minX, minY, maxX, maxY, centreX,
                             centreY, width, height);
    thePlotObject.resetTransform();
    thePlotObject.SetTranslateMatrix(2 - minX, 2 - minY);
    thePlotObject.doTransform("a", "b");
    // The At Start screen's way there: the stitches again, the table, the carriage to stitch 1.
    return restitchAndStartPosition() && lastStitch > 0;
  }

  // Sews the placed pattern from its first stitch (the At Start screen's key 8), recording the
  // motor board's timeline; empty when the run did not end on the done screen.
  std::shared_ptr<MotorTimeline> sew() {
    // A run of its own: the 8-series head's first start waits for the head, as after start-up.
    headStartDelayPending = -1;
    const int questionsBefore = operator_.questions;
    auto timeline = recordTimeline(machine_->motor());
    restartFromFirstStitch();
    machine_->motor().setTimeline(nullptr);
    if (currentScreen != kDoneScreen || operator_.questions != questionsBefore) return nullptr;
    return timeline;
  }

 private:
  void runFor(std::int64_t ms) {
    const std::int64_t until = tickCount() + ms;
    while (tickCount() < until) pumpEvents();
  }
  void press(int key) {
    machine_->display().pressKey(key);
    runFor(1000);
  }

  // The origin three inches up and left of where the carriage powers on, the far corner 44 x
  // 30 inches from it.
  bool calibrateByKeys() {
    constexpr double kWidth = 44, kHeight = 30;
    setKeyPollEnabled(true);
    motorFineScale = 1;
    calCheck(1);
    if (currentScreen != kCalibrationScreen) return false;
    machine_->motor().pushCarriage(-3, -3);
    press(1);
    machine_->motor().pushCarriage(kWidth, kHeight);
    press(8);
    return currentScreen == kMainScreen && calibratedCountArea().valid;
  }

  // What a run on the machine before (another board) left: motors it engaged, the head's
  // status, settings, the calibration and the pattern.
  static void forgetTheLastRun() {
    motorsEnabled = false;
    clearStopForFreshStart();
    // Its last SEW OFF, timed on a clock the next machine's begins again: the next stop would
    // wait out that head's time to stop.
    forgetTheBoardWatch();
    headState = {};
    headStatusByte = 0;
    SewParameters = SewSettings{};
    sewingAreaWidth = sewingAreaHeight = 0;
    thePlotObject.Init();
  }

  // What the machine replaces while it is there, and puts back when it goes: the dialogs (a
  // test's scripted answers; a message box for real would wait for a click) and the program
  // folder (its own is removed).
  DialogBackend* dialogsBefore_ = &dialogBackend();
  std::filesystem::path folderBefore_ = programFolder();
  std::filesystem::path folder_;
  std::shared_ptr<SimMachine> machine_;
  // A message box during a measured run is a fault of the run.
  soak::HurriedOperator operator_;
  std::string problem_;
};

// ---- What the record shows -----------------------------------------------------------------

// The moves of a head run that are stitches: all but the tie-off passes at either end.
struct StitchMoves {
  std::size_t first = 0, end = 0;  // moves()[first .. end)
};
inline StitchMoves stitchMovesOf(const MotorTimeline::HeadRun& run, int tieOffs) {
  const std::size_t passes = static_cast<std::size_t>(std::max(tieOffs, 0));
  if (run.moveCount() < 2 * passes) return {run.firstMove, run.firstMove};
  return {run.firstMove + passes, run.endMove - passes};
}

// The pace of the sewing, summed over the head's runs (the sections), seconds unless named
// otherwise.
struct PaceFigures {
  int sections = 0;
  int stitches = 0;      // moves sewn as stitches
  double sewing = 0;     // head on, from each run's first move to its last
  double moves = 0;      // the moves' own time: the carriage moving
  double startWait = 0;  // head on, from its start to the run's first move
  double endWait = 0;    // head on, from the run's last move to its stop
  // Stands of the carriage between two stitch moves, the head running.
  int stands = 0;
  double standTime = 0;
  double longestStandMs = 0;
  // The head's stitches sewn in place over the stands: each stand's time times the stitches a
  // second the carriage sews the stitch the stand waits for (MotorTimeline::Move::
  // stitchesPerSecond: its speed over its length), i.e. the stitches the head, running at the
  // pace of that stitch, puts into one hole.
  double stitchesInPlace = 0;
  // Stands next to a tie-off pass (between a pass and a stitch, or two passes).
  int tieOffStands = 0;
  double tieOffStandTime = 0;
  // The most moves written between two questions of the board while the head runs, and how
  // long the carriage took over them: how late a limit switch, a carriage off its path or a
  // refusal lost on the cable is seen at worst.
  int mostMovesUnasked = 0;
  double mostMsUnasked = 0;
  // The longest head-on time between two answers of the board that tell where the carriage is
  // (longestUnansweredHeadOn).
  double longestUnanswered = 0;

  double ratio() const { return moves > 0 ? sewing / moves : 0; }
  double ratioWithWaits() const { return moves > 0 ? (sewing + startWait + endWait) / moves : 0; }
};

// The stitches a second of the first move with a length from move k on, within the run.
inline double stitchRateFrom(const MotorTimeline& timeline, std::size_t k, std::size_t end) {
  for (; k < end; ++k) {
    const double rate = timeline.moves()[k].stitchesPerSecond();
    if (rate > 0) return rate;
  }
  return 0;
}

// The longest time the head ran with the carriage under way between two answers of the board
// that tell where the carriage is (its motor or encoder position, its limit switches: each
// carries the switches), in seconds: how late a limit switch, a carriage off its path or moves
// dropped by the board can be seen at worst.
//   - The head counts from the first move of each of its runs (a tie-off pass included) to its
//     stop: the carriage is under way. The head's fixed waits before the first move, over a
//     carriage that stands where the board was last asked, do not count.
//   - An answer counts when its last byte became readable to the host (the link's time and the
//     cable's delays included): a late answer leaves the carriage unwatched the longer. Only
//     answers that reached the host whole count.
//   - Between two answers the head-on time of every run in between adds up: a run that ends
//     and the next one that starts with no answer between are one stretch unwatched.
inline double longestUnansweredHeadOn(const MotorTimeline& timeline) {
  std::vector<std::int64_t> answers;
  for (const MotorTimeline::Answer& answer : timeline.answers()) {
    if (answer.tellsWhereTheCarriageIs()) answers.push_back(answer.readable);
  }
  std::sort(answers.begin(), answers.end());
  std::int64_t longest = 0, unanswered = 0;
  auto next = answers.begin();
  for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
    if (run.moveCount() == 0 || run.off < 0) continue;
    std::int64_t from = timeline.moves()[run.firstMove].start;
    for (; next != answers.end() && *next <= run.off; ++next) {
      if (*next < from) {
        unanswered = 0;  // answered while the head was off or in its start
        continue;
      }
      unanswered += *next - from;
      longest = std::max(longest, unanswered);
      unanswered = 0;
      from = *next;
    }
    unanswered += run.off - from;
    longest = std::max(longest, unanswered);
  }
  return static_cast<double>(longest) / 1000;
}

inline PaceFigures paceOf(const MotorTimeline& timeline, int tieOffs) {
  PaceFigures pace;
  pace.longestUnanswered = longestUnansweredHeadOn(timeline);
  const auto& moves = timeline.moves();
  for (const MotorTimeline::HeadRun& run : timeline.headRuns()) {
    if (run.moveCount() == 0 || run.off < 0) continue;
    ++pace.sections;
    const StitchMoves stitches = stitchMovesOf(run, tieOffs);
    pace.stitches += static_cast<int>(stitches.end - stitches.first);
    const MotorTimeline::Move& first = moves[run.firstMove];
    const MotorTimeline::Move& last = moves[run.endMove - 1];
    pace.sewing += static_cast<double>(last.end - first.start) / 1000;
    pace.startWait += static_cast<double>(first.start - run.on) / 1000;
    pace.endWait += static_cast<double>(run.off - last.end) / 1000;
    for (std::size_t k = run.firstMove; k < run.endMove; ++k) {
      pace.moves += static_cast<double>(moves[k].end - moves[k].start) / 1000;
    }
    // Moves between two questions: frames are acted on in order, and each move of the record
    // is one the board took.
    std::size_t moveAt = run.firstMove;
    int unasked = 0;
    double unaskedMs = 0;
    for (const MotorTimeline::Frame& frame : timeline.frames()) {
      if (frame.at < run.on || frame.at > run.off) continue;
      if (frame.text.rfind("RM", 0) == 0) {
        unasked = 0;
        unaskedMs = 0;
        continue;
      }
      if (frame.text.rfind("MA", 0) != 0) continue;
      const std::size_t count = frame.text.size() / 18;
      for (std::size_t k = 0; k < count && moveAt < run.endMove; ++k, ++moveAt) {
        ++unasked;
        unaskedMs += static_cast<double>(moves[moveAt].end - moves[moveAt].start);
      }
      pace.mostMovesUnasked = std::max(pace.mostMovesUnasked, unasked);
      pace.mostMsUnasked = std::max(pace.mostMsUnasked, unaskedMs);
    }
    for (const MotorTimeline::Stand& stand : timeline.standsWithin(run)) {
      const double ms = static_cast<double>(stand.ms());
      const bool betweenStitches = stand.next > stitches.first && stand.next < stitches.end;
      if (!betweenStitches) {
        ++pace.tieOffStands;
        pace.tieOffStandTime += ms / 1000;
        continue;
      }
      ++pace.stands;
      pace.standTime += ms / 1000;
      pace.longestStandMs = std::max(pace.longestStandMs, ms);
      pace.stitchesInPlace += ms / 1000 * stitchRateFrom(timeline, stand.next, stitches.end);
    }
  }
  return pace;
}

// ---- Between two sections --------------------------------------------------------------------

// The motor commands of a frame, by the names the board's command set gives them; a run of
// moves is one "MOVE".
inline std::vector<std::string> commandNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    const SimCommandCode* code =
        longestCodeAt(simMotorCommandCodes(), std::string_view(text).substr(at));
    if (code == nullptr) {
      names.push_back("?");
      break;
    }
    names.push_back(code->name);
    if (code->argument != SimArgument::none) break;  // the rest is its argument or more moves
    at += std::string_view(code->code).size();
  }
  for (std::string& name : names) {
    if (name == "MOVE ABS" || name == "MOVE REL") name = "MOVE";
  }
  return names;
}

inline bool frameHas(const MotorTimeline::Frame& frame, const std::string& name) {
  const std::vector<std::string> names = commandNames(frame.text);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The steps gapSteps gives, always all of them.
inline constexpr std::size_t kGapStepCount = 14;

// One step of the way from a section's last stitch to the next one's first.
struct GapStep {
  const char* name;
  double ms;
};

// The way from the last stitch of the section sewn in head run `run` to the first stitch of
// the next run's section, in the steps the program takes, each from one landmark of the record
// to the next. A landmark not found (no cut, no FOOT DOWN) takes the time of the one before
// it: its step is 0.
inline std::vector<GapStep> gapSteps(const MotorTimeline& timeline,
                                     const MotorTimeline::HeadRun& run,
                                     const MotorTimeline::HeadRun& next, int tieOffs) {
  using When = std::optional<std::int64_t>;
  const auto& moves = timeline.moves();
  const auto& frames = timeline.frames();
  // The first frame after `after`, up to the next head run's start, that `wanted` accepts.
  const auto firstFrame = [&](std::int64_t after, auto wanted) -> When {
    for (const MotorTimeline::Frame& frame : frames) {
      if (frame.at > after && frame.at <= next.on && wanted(frame)) return frame.at;
    }
    return std::nullopt;
  };
  const auto with = [](const char* name) {
    return [name](const MotorTimeline::Frame& frame) { return frameHas(frame, name); };
  };
  const auto any = [](const MotorTimeline::Frame&) { return true; };
  // The last frame with the command after the head stopped and before `before`.
  const auto lastFrameWith = [&](const char* name, std::int64_t before) -> When {
    When found;
    for (const MotorTimeline::Frame& frame : frames) {
      if (frame.at >= run.off && frame.at < before && frameHas(frame, name)) found = frame.at;
    }
    return found;
  };

  std::vector<GapStep> steps;
  std::int64_t at = moves[stitchMovesOf(run, tieOffs).end - 1].end;  // the last stitch sewn
  const auto step = [&](const char* name, When until) {
    const std::int64_t from = at;
    if (until && *until > at) at = *until;
    steps.push_back({name, static_cast<double>(at - from)});
  };
  step("END tie-off (arrival, passes)", moves[run.endMove - 1].end);
  step("to SEW OFF", run.off);
  const When encoders = firstFrame(run.off, with("REPORT ENCODER POSITION"));
  step("after SEW OFF, to the encoder reading", encoders);
  step("encoder reading, to the next command", encoders ? firstFrame(*encoders, any) : When{});
  const When cut = firstFrame(run.off, with("CUT THREAD"));
  step("to CUT THREAD", cut);
  const auto notTension = [](const MotorTimeline::Frame& frame) {
    return !frameHas(frame, "SET TENSION");
  };
  step("thread cut, tension, to the next command", cut ? firstFrame(*cut, notTension) : When{});
  When jogStart, jogEnd;  // the moves between the two head runs
  for (std::size_t k = run.endMove; k < next.firstMove; ++k) {
    if (!jogStart) jogStart = moves[k].start;
    jogEnd = moves[k].end;
  }
  step("to the jog (readings, engage, FOOT UP)", jogStart);
  step("jog", jogEnd);
  step("jog arrival check, to the encoder check",
       jogEnd ? firstFrame(*jogEnd, with("REPORT ENCODER POSITION")) : When{});
  const When sewOn = lastFrameWith("SEW ON", next.on + 1);
  step("to the last FOOT DOWN", sewOn ? lastFrameWith("FOOT DOWN", *sewOn) : When{});
  step("to SEW ON", sewOn);
  step("SEW ON to the head running", next.on);
  step("head start delay, to the first pass", moves[next.firstMove].start);
  step("START tie-off, to the first stitch", moves[stitchMovesOf(next, tieOffs).first].start);
  return steps;
}

// The frames from the last stitch of run's section to the first of next's, as lines of "+ms
// COMMANDS" (offsets from that last stitch), moves summed up per run of frames.
inline std::vector<std::string> gapFrames(const MotorTimeline& timeline,
                                          const MotorTimeline::HeadRun& run,
                                          const MotorTimeline::HeadRun& next, int tieOffs) {
  const auto& moves = timeline.moves();
  const std::int64_t from = moves[stitchMovesOf(run, tieOffs).end - 1].end;
  const std::int64_t to = moves[stitchMovesOf(next, tieOffs).first].start;
  std::vector<std::string> lines;
  for (const MotorTimeline::Frame& frame : timeline.frames()) {
    if (frame.at < from || frame.at > to) continue;
    std::string names;
    for (const std::string& name : commandNames(frame.text)) names += (names.empty() ? "" : ", ") + name;
    lines.push_back("+" + std::to_string(frame.at - from) + " ms " + names);
  }
  return lines;
}

}  // namespace farnolia::pace
