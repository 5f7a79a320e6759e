#pragma once

// What the soak's judges share: the simulated machine, the settings, the report they add to,
// the random stream the operator's choices are drawn from (one stream, drawn in the order the
// soak has always drawn it, so that a seed replays), the stop the operator plans for later,
// and the small helpers of the panel's text and the carriage's geometry.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_keys.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "sim/motor_timeline.h"
#include "sim/sim_boards.h"
#include "support/soak_report.h"

namespace farnolia::soak {

// How often the soak looks at the panel, the carriage and the head between its steps.
inline constexpr std::int64_t kWatchMs = 10;
// How long a screen may stand over a machine doing other than it says (as a screen is drawn).
inline constexpr std::int64_t kStillScreenMs = 500;
// The cutter's time: the program waits that long after CUT THREAD.
inline constexpr std::int64_t kCutMs = 6000;
// The longest wait the program makes on purpose without pumping events: the thread cut's
// 6 s, with its tension steps.
inline constexpr std::int64_t kLongestQuietMs = 7500;

class SoakContext {
 public:
  SoakContext(SimMachine& machine, SoakSettings settings)
      : machine(machine), settings(std::move(settings)), random_(this->settings.seed) {
    // SOAK_LOG=1 in the environment: every step to stderr, to follow a seed that fails;
    // SOAK_LOG=2: the motor board's side besides.
    const char* wanted = std::getenv("SOAK_LOG");
    if (!this->settings.log && wanted != nullptr) {
      this->settings.log = [](const std::string& step) {
        std::fprintf(stderr, "%s\n", step.c_str());
      };
      this->settings.logBoard = std::string(wanted) == "2";
    }
  }

  SimMachine& machine;
  SoakSettings settings;
  SoakReport report;
  // A stop key the operator presses on the sewing screen (the driver's), and the time a stop
  // is planned for (0: none): a judge that plans one sets it, the driver presses it when due.
  std::function<void(const std::string& why)> stopNow;
  std::int64_t plannedStopAt = 0;
  // The motor board's record since the soak last moved a limit switch into the way (none before):
  // what the program could know of a hit, from the answers' and the frames' times.
  std::shared_ptr<MotorTimeline> limitRecord;

  int chance(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  double between(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  void note(const std::string& step) const {
    if (settings.log) settings.log(std::to_string(tickCount()) + " ms: " + step);
  }

  // A property broken: the first few of each kind are kept with what happened, all counted.
  void violation(const std::string& kind, const std::string& what) {
    note("VIOLATION " + kind + ": " + what);
    const int count = ++report.violationCounts[kind];
    if (static_cast<std::size_t>(count) <= kShownPerKind) {
      report.violations.push_back(kind + ": " + what + " (screen " +
                                  std::to_string(currentScreen) + ", at " +
                                  std::to_string(tickCount()) + " ms)");
    }
  }

  // The machine works: the carriage moves, or the sewing screen stands (every key there stops
  // the run, also while it waits on the board, the head or the cutter). A key pressed while
  // the head alone makes a stitch of a key's action (pulling the bobbin up) is kept for after
  // it, as a key pressed while a cut goes on.
  bool machineWorks() const { return machine.motor().moving() || currentScreen == kSewingScreen; }

 private:
  static constexpr std::size_t kShownPerKind = 5;
  std::mt19937_64 random_;
};

// ---- The panel's text ----------------------------------------------------------------------

inline std::string trimmedText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" ~");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A footer of the program's that says where the carriage goes, over the screen it stands on.
inline bool footerSaysTheCarriageMoves(const std::string& footer) {
  static const std::vector<std::string> kMoving = [] {
    std::vector<std::string> upper;
    for (const char* moving : kCarriageMovingFooters) upper.push_back(upperCase(moving));
    return upper;
  }();
  const std::string shown = trimmedText(footer);
  return std::any_of(kMoving.begin(), kMoving.end(),
                     [&shown](const std::string& moving) { return shown.rfind(moving, 0) == 0; });
}

// Whether the key's action on the screen shown is Cut Thread.
inline bool keyCutsThread(int key) {
  const KeyBinding* binding = findKeyBinding(currentScreen, key);
  return binding != nullptr && binding->action != nullptr &&
         std::string(binding->action) == "cutThread";
}

// ---- The carriage's geometry, in motor counts ---------------------------------------------

using Segment = std::array<std::int64_t, 4>;

inline Segment stitchSegment(std::int32_t i) {
  return {sewStitchTable(i, 1), sewStitchTable(i, 2), sewStitchTable(i, 3), sewStitchTable(i, 4)};
}
inline Segment reversed(const Segment& s) { return {s[2], s[3], s[0], s[1]}; }

inline bool endsAt(const Segment& piece, const Segment& stitch) {
  return piece[2] == stitch[2] && piece[3] == stitch[3];
}

inline double lengthOf(const Segment& s) {
  return std::hypot(static_cast<double>(s[2] - s[0]), static_cast<double>(s[3] - s[1]));
}

// Distance in counts from (x, y) to the line through the segment's ends.
inline double distanceToLine(std::int64_t x, std::int64_t y, const Segment& s) {
  const double dx = static_cast<double>(s[2] - s[0]);
  const double dy = static_cast<double>(s[3] - s[1]);
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(static_cast<double>(x - s[0]), static_cast<double>(y - s[1]));
  return std::abs(dx * static_cast<double>(y - s[1]) - dy * static_cast<double>(x - s[0])) /
         length;
}

// Distance in counts from (x, y) to the stitch's line between its ends.
inline double distanceToStitch(std::int64_t x, std::int64_t y, const Segment& s) {
  const double dx = static_cast<double>(s[2] - s[0]);
  const double dy = static_cast<double>(s[3] - s[1]);
  const double px = static_cast<double>(x - s[0]);
  const double py = static_cast<double>(y - s[1]);
  const double length2 = dx * dx + dy * dy;
  const double t = length2 == 0 ? 0 : std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
  return std::hypot(px - t * dx, py - t * dy);
}

// Whether both ends of the piece lie within 2 counts of the segment.
inline bool liesOn(const Segment& piece, const Segment& s) {
  return distanceToStitch(piece[0], piece[1], s) <= 2 && distanceToStitch(piece[2], piece[3], s) <= 2;
}

// Whether the piece goes the other way along the same line as `first`: the ends of the
// shorter lie within 2 counts of the longer one's line (a short first piece, from where a
// stop left the carriage to its stitch's end, gives no direction of its own to go by).
inline bool goesBackAlong(const Segment& piece, const Segment& first) {
  const double fx = static_cast<double>(first[2] - first[0]);
  const double fy = static_cast<double>(first[3] - first[1]);
  const double px = static_cast<double>(piece[2] - piece[0]);
  const double py = static_cast<double>(piece[3] - piece[1]);
  if (fx * px + fy * py >= 0) return false;
  const bool pieceLonger = std::hypot(px, py) > std::hypot(fx, fy);
  const Segment& longer = pieceLonger ? piece : first;
  const Segment& shorter = pieceLonger ? first : piece;
  return distanceToLine(shorter[0], shorter[1], longer) <= 2 &&
         distanceToLine(shorter[2], shorter[3], longer) <= 2;
}

// The piece that goes on from where `before` ended, the same way along the same line: the two
// make one move whole. None when the piece goes elsewhere.
inline std::optional<Segment> joinedMove(const Segment& before, const Segment& piece) {
  if (before[2] != piece[0] || before[3] != piece[1]) return std::nullopt;
  const double dx1 = static_cast<double>(before[2] - before[0]);
  const double dy1 = static_cast<double>(before[3] - before[1]);
  const double dx2 = static_cast<double>(piece[2] - piece[0]);
  const double dy2 = static_cast<double>(piece[3] - piece[1]);
  const double length = std::hypot(dx1, dy1) + std::hypot(dx2, dy2);
  if (dx1 * dx2 + dy1 * dy2 < 0 || std::abs(dx1 * dy2 - dy1 * dx2) > 2 * length) {
    return std::nullopt;
  }
  return Segment{before[0], before[1], piece[2], piece[3]};
}

// The piece that goes on from a way back along `before` (a resume placed where the head stopped
// sewing from the board's pace: within the run's arrival tolerance of where it did, or further
// back where a late STOP left the reckoning short, though not back at before's start, where the
// move is sewn whole again), the same way along the same line past before's end: the two make
// one move whole, the counts between sewn twice. None when the piece goes elsewhere.
inline std::optional<Segment> joinedMoveFromALittleBack(const Segment& before, const Segment& piece) {
  const double dx = static_cast<double>(before[2] - before[0]);
  const double dy = static_cast<double>(before[3] - before[1]);
  const double onX = static_cast<double>(piece[2] - before[2]);
  const double onY = static_cast<double>(piece[3] - before[3]);
  const auto near = [&piece](std::int64_t x, std::int64_t y) {
    return withinArrivalTolerance(static_cast<double>(piece[0]), static_cast<double>(piece[1]),
                                  static_cast<double>(x), static_cast<double>(y));
  };
  if (distanceToStitch(piece[0], piece[1], before) > 2 ||
      distanceToLine(piece[2], piece[3], before) > 2 || dx * onX + dy * onY <= 0 ||
      (!near(before[2], before[3]) && near(before[0], before[1]))) {
    return std::nullopt;
  }
  return Segment{before[0], before[1], piece[2], piece[3]};
}

// A segment the board logged as sewn ("sew x0,y0 -> x1,y1", or pushed by hand).
inline std::optional<Segment> sewnSegment(const std::string& line) {
  long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const char* form = line.rfind("sew ", 0) == 0 ? "sew %lld,%lld -> %lld,%lld"
                                                 : "hand sew (encoder) %lld,%lld -> %lld,%lld";
  if (std::sscanf(line.c_str(), form, &x0, &y0, &x1, &y1) != 4) return std::nullopt;
  return Segment{x0, y0, x1, y1};
}

}  // namespace farnolia::soak
