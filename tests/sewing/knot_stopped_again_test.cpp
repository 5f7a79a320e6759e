// Stops on a section's END tie-off passes, again after a resume that sews the rest of them, on
// the link's timing: every stop places the carriage on the pass it stood on, and every resume
// sews on from there, never the section's stitches again.

#include "whole_run_fixture.h"
#include "support/sewn_piece.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// Where a later stop comes, counted from the resume before it: part way along the rest of the
// pass the resume began on, mid-way along the pass after it, just past the turn between them,
// or as the resume's first frame of passes reaches the board (while the rest of them wait to be
// written).
enum class Moment { restOfThePass, midNextPass, atTheTurn, asTheFirstFrameGoes };

const char* momentName(Moment m) {
  switch (m) {
    case Moment::restOfThePass: return "on the rest of the pass";
    case Moment::midNextPass: return "mid-way along the next pass";
    case Moment::atTheTurn: return "at the turn into the next pass";
    case Moment::asTheFirstFrameGoes: return "as the first frame of passes goes";
  }
  return "";
}

class KnotStoppedAgain : public WholeRunWithTrace {
 protected:
  struct Point {
    double x = 0, y = 0;
  };
  struct Piece {
    Point from, to;
  };

  static std::optional<Piece> sewnPieceAsPoints(const std::string& line) {
    const std::optional<SewnPiece> piece = sewnPiece(line);
    if (!piece) return std::nullopt;
    return Piece{{static_cast<double>(piece->x1), static_cast<double>(piece->y1)},
                 {static_cast<double>(piece->x2), static_cast<double>(piece->y2)}};
  }

  // Whether p lies on the segment from a to b, within a count of its line (the board rounds
  // each axis on its own).
  static bool onSegment(Point a, Point b, Point p) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (length * length);
    const double across = std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
    return along >= -0.01 && along <= 1.01 && across <= 1.0;
  }

  Point carriage() {
    const auto at = machine->motor().motorCounters();
    return {static_cast<double>(at[0]), static_cast<double>(at[1])};
  }

  // The passes run between A (the start of the stitch before the section's short last stitch)
  // and B (the last stitch's end): odd passes to A, even ones to B.
  Point a, b;
  bool onThePasses(const Piece& piece) const {
    return onSegment(a, b, piece.from) && onSegment(a, b, piece.to);
  }

  // Two sections of 20 stitches whose last stitches are short and slanted, so that their END
  // tie-off's passes run back along the stitch before, ready to sew on head `model` with
  // `passes` passes on the link's timing; a and b set for the knot at the end of section `row`
  // (row 1: the pattern's end). The last stitch of that section, and its line in the sewn log.
  static constexpr std::int32_t kShort = 40, kAcross = 6, kLength = 100;
  // (across 0: the last stitch goes straight on from the one before, and the passes run back
  // over both.)
  void readyWithShortSlantedEnds(int model, int passes, int row, std::int32_t* last,
                                 std::string* lastSewn, std::int32_t across = kAcross) {
    readyWithEnds(model, passes, row, last, lastSewn, kShort, across);
  }
  // The same with the sections' last stitches `length` counts long: a stitch longer than
  // kLongerThanShort has its END tie-off's passes run back along itself alone.
  static constexpr std::int32_t kLongerThanShort = 75;
  void readyWithEnds(int model, int passes, int row, std::int32_t* last, std::string* lastSewn,
                     std::int32_t length, std::int32_t across) {
    std::vector<TestStitch> rows = sectionsPattern(2, 20, kLength, 14);
    for (std::size_t end : {std::size_t{19}, std::size_t{39}}) {
      rows[end].x2 = rows[end].x1 + length;
      rows[end].y2 = rows[end].y1 + across;
    }
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, rows));
    SewParameters.tieOffs = passes;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    *last = 20 * row + 20;
    const TestStitch& stitch = rows[static_cast<std::size_t>(*last - 1)];
    const std::int32_t back = length > kLongerThanShort ? 0 : kLength;
    a = {static_cast<double>(stitch.x1 - back), static_cast<double>(stitch.y1)};
    b = {static_cast<double>(stitch.x2), static_cast<double>(stitch.y2)};
    *lastSewn = "sew " + std::to_string(stitch.x1) + "," + std::to_string(stitch.y1) + " -> " +
                std::to_string(stitch.x2) + "," + std::to_string(stitch.y2);
  }
  Point passEnd(int pass) const { return pass % 2 != 0 ? a : b; }
  double passLength() const { return std::hypot(b.x - a.x, b.y - a.y); }

  // The passes begun since the section's last stitch (its line in the sewn log) was sewn; -1
  // before it was.
  std::ptrdiff_t passesBegunSince(const std::string& lastSewn) {
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    const auto at = std::find(sewn.begin(), sewn.end(), lastSewn);
    return at == sewn.end() ? -1 : sewn.end() - at;
  }

  // The pieces of the passes sewn from entry `from` of the sewn log on.
  std::vector<Piece> passesSewnSince(std::size_t from) {
    std::vector<Piece> pieces;
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    for (std::size_t n = from; n < sewn.size(); ++n) {
      const std::optional<Piece> piece = sewnPieceAsPoints(sewn[n]);
      if (piece && onThePasses(*piece)) pieces.push_back(*piece);
    }
    return pieces;
  }

  // Nothing sewn from entry `from` on lies on the stitches first..last of the table but the
  // passes.
  void expectNoStitchSewnAgain(std::size_t from, std::int32_t first, std::int32_t last) {
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    for (std::size_t n = from; n < sewn.size(); ++n) {
      const std::optional<Piece> piece = sewnPieceAsPoints(sewn[n]);
      if (!piece || onThePasses(*piece)) continue;
      for (std::int32_t i = first; i <= last; ++i) {
        const Point start{static_cast<double>(sewStitchTable(i, 1)),
                          static_cast<double>(sewStitchTable(i, 2))};
        const Point end{static_cast<double>(sewStitchTable(i, 3)),
                        static_cast<double>(sewStitchTable(i, 4))};
        EXPECT_FALSE(onSegment(start, end, piece->from) && onSegment(start, end, piece->to))
            << "stitch " << i << " sewn again: " << sewn[n];
      }
    }
  }

  // Resume (key 7) after a stop that found the knot of the section ending at stitch n made (entry
  // sewnAtTheStop of the sewn log on), on to the end: none of its passes nor any stitch of the
  // section is sewn again.
  void resumeWithTheKnotMade(std::size_t sewnAtTheStop, std::int32_t n) {
    press(7);
    sewOnUntilDone();
    EXPECT_TRUE(passesSewnSince(sewnAtTheStop).empty()) << "the knot sewn again";
    expectNoStitchSewnAgain(sewnAtTheStop, sectionStartOf(n), n);
  }

  // From entry `from` of the sewn log on, the knot's passes are sewn on from `stoppedAt` on
  // pass `pass` of `passes`: the rest of that pass and the passes after it, none left out;
  // `thicker` counts more may be sewn over again (a stop that cannot tell the pass near a
  // turn).
  void expectTheRestOfThePassesSewn(std::size_t from, Point stoppedAt, int pass, int passes,
                                    double thicker = 0) {
    const std::vector<Piece> after = passesSewnSince(from);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().from.x, stoppedAt.x);
    EXPECT_EQ(after.front().from.y, stoppedAt.y);
    double along = 0;
    for (const Piece& piece : after) {
      along += std::hypot(piece.to.x - piece.from.x, piece.to.y - piece.from.y);
    }
    const Point end = passEnd(pass);
    const double left = std::hypot(end.x - stoppedAt.x, end.y - stoppedAt.y) +
                        (passes - pass) * passLength();
    EXPECT_GE(along, left - 2.0) << "a pass left out; stood on pass " << pass;
    EXPECT_LE(along, left + thicker + 2.0) << "stood on pass " << pass;
  }

  // Sews and stops by a key mid-way along pass `pass` of the knot after the section's last
  // stitch (its line in the sewn log).
  void sewAndStopMidWayAlong(int pass, const std::string& lastSewn) {
    sewAndStopOnce([&] {
      const double x = carriage().x;
      return passesBegunSince(lastSewn) == pass && machine->motor().moving() && x > a.x + 30 &&
             x < b.x - 30;
    });
  }

  // The run sewn on to its end after a resume from a stop on pass `pass` of the knot at the end
  // of stitch n, `sewnAtTheStop` pieces sewn by then: the rest of the passes, nothing of the
  // section's stitches again; then the machine set up afresh for the next case.
  void sewOnAndExpectOnlyTheRestOfThePasses(std::size_t sewnAtTheStop, Point stoppedAt, int pass,
                                            int passes, std::int32_t n) {
    sewOnUntilDone();
    expectTheRestOfThePassesSewn(sewnAtTheStop, stoppedAt, pass, passes);
    expectNoStitchSewnAgain(sewnAtTheStop, sectionStartOf(n), n);
    nextCase();
  }

  void expectNoFaultFooter() {
    const std::string& footer = machine->display().screen().footer;
    for (const char* fault : {kOffThePathFooter, kNotArrivedFooter, kFrameRefusedFooter,
                              kNoPositionFooter, kMovesRefusedFooter}) {
      EXPECT_EQ(footer.find(fault), std::string::npos) << footer;
    }
  }

  // From the stopped screen: Motors Off, the carriage pushed by hand near the section's last
  // stitch's end, Nearest Stitch (to that end: the whole knot left to sew from there), and back
  // to the stopped screen.
  void nearestStitchAtTheLastStitchsEnd() {
    press(5);
    constexpr double kCountsPerInch = 8000.0 / 7.0;
    push((b.x + 8 - carriage().x) / kCountsPerInch, (b.y - 2 - carriage().y) / kCountsPerInch);
    press(8);
    ASSERT_EQ(carriage().x, b.x);
    ASSERT_EQ(carriage().y, b.y);
    press(4);
    ASSERT_EQ(currentScreen, kStoppedScreen);
  }

  // Presses the stop key once `moment` holds while key `key` of the shown screen runs the
  // resume; the run stops.
  void resumeAndStopOnce(int key, const std::function<bool()>& moment) {
    stopKeyOnce(moment);
    press(key);
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    EXPECT_FALSE(stopTimer.isEnabled()) << "the moment never came";
    stopTimer.setEnabled(false);
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
  }

  // The run's writer restarted with the carriage standing at (kX, kY), and its moves to each of
  // `ends` (counted from there) written.
  static constexpr double kX = 3000, kY = 2000;
  using MoveEnds = std::vector<std::array<double, 2>>;
  void writeMovesFromTheStand(const MoveEnds& ends) {
    ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(kX, kY));
    MoveWriter& writer = runWriter();
    writer.restart(kX, kY);
    for (const auto& [dx, dy] : ends) ASSERT_TRUE(writer.move(kX + dx, kY + dy, "C", "C"));
    ASSERT_TRUE(writer.flush());
    writer.close();
  }
};

// Heads 16 and 22, 3 passes (5 for a stop as the resume's first frame of passes goes, the rest of
// them still to write), at a trim and at the pattern's end: the section's last stitch is short (40
// counts) and slanted (6 counts across), so its END tie-off's passes run back to the start of the
// stitch before, on a line that lies on neither stitch. A stop on the passes, Resume, and a stop
// again (twice for some) on the rest of the pass the resume began on, mid-way along the next, or
// just past the turn into it; once with the carriage pushed by hand near the last stitch's end
// after the first stop, and the first resume from that end, chosen by Nearest Stitch, with Resume
// No Tie Off (the whole knot sewn from there). Each stop shows no fault, and the last Resume sews
// on from where the last stop left the carriage: the rest of its pass and the passes after it,
// every pass of the knot sewn once in all (where the stop came before the carriage was read on the
// resumed passes, near a turn, the stretch around it may be sewn twice), nothing of the section's
// stitches sewn again, every place cut once.
TEST_F(KnotStoppedAgain, EveryStopOnTheResumedPassesPlacesTheCarriageOnThem) {
  struct Case {
    int model;
    int passes;
    int row;        // the section whose end the stops come at (row 1: the pattern's end)
    int firstPass;  // the pass the first stop comes on, mid-way
    // The carriage then pushed by hand near the last stitch's end, and the first resume from
    // there, chosen by Nearest Stitch.
    bool nearestStitch;
    std::vector<Moment> later;  // the stops after each resume
  };
  const std::vector<Case> cases = {
      {16, 3, 0, 1, false, {Moment::restOfThePass}},
      {16, 3, 1, 1, false, {Moment::midNextPass}},
      {16, 3, 0, 1, false, {Moment::atTheTurn}},
      {16, 3, 1, 2, false, {Moment::restOfThePass, Moment::restOfThePass}},
      {16, 3, 0, 1, true, {Moment::restOfThePass}},
      {16, 5, 0, 1, false, {Moment::asTheFirstFrameGoes}},
      {22, 3, 1, 1, false, {Moment::restOfThePass}},
      {22, 3, 0, 2, false, {Moment::midNextPass}},
      {22, 3, 1, 1, false, {Moment::atTheTurn, Moment::midNextPass}},
      {22, 3, 1, 1, true, {Moment::restOfThePass}},
      {22, 5, 0, 1, false, {Moment::asTheFirstFrameGoes}},
  };
  for (const Case& c : cases) {
    std::string what = "head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                       " passes, row " + std::to_string(c.row) +
                       ", first stop on pass " + std::to_string(c.firstPass);
    if (c.nearestStitch) what += ", Nearest Stitch and Resume No Tie Off";
    for (Moment m : c.later) what += std::string(", then ") + momentName(m);
    SCOPED_TRACE(what);
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, c.passes, c.row, &n, &lastSewn));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    const auto passesBegun = [&] { return passesBegunSince(lastSewn); };
    const auto midWay = [&] {
      const double x = carriage().x;
      return machine->motor().moving() && x > a.x + 30 && x < b.x - 30;
    };
    ASSERT_NO_FATAL_FAILURE(
        sewAndStopOnce([&] { return passesBegun() == c.firstPass && midWay(); }));
    expectNoFaultFooter();
    const std::size_t sewnAtTheFirstStop = sewn.size();
    // The pass the carriage stands on, and where.
    int pass = c.firstPass;
    Point stoppedAt = carriage();
    int resumeKey = 7;
    if (c.nearestStitch) {
      ASSERT_NO_FATAL_FAILURE(nearestStitchAtTheLastStitchsEnd());
      resumeKey = 8;
      pass = 1;
      stoppedAt = b;
    }
    for (Moment later : c.later) {
      const std::size_t resumedFrom = sewn.size();
      const std::size_t movesBefore = motorCommands("MOVE").size();
      const Point from = stoppedAt;
      const Point turn = passEnd(pass);
      ASSERT_NO_FATAL_FAILURE(resumeAndStopOnce(resumeKey, [&] {
        if (later == Moment::asTheFirstFrameGoes) {
          return motorCommands("MOVE").size() > movesBefore;
        }
        if (!machine->motor().moving() || !machine->motor().headRunning()) return false;
        const std::size_t pieces = sewn.size() - resumedFrom;
        const Point at = carriage();
        switch (later) {
          case Moment::restOfThePass:
            return pieces == 0 && std::abs(at.x - from.x) >= 12 && std::abs(at.x - turn.x) >= 12;
          case Moment::midNextPass:
            return pieces == 1 && midWay();
          case Moment::atTheTurn:
            return pieces == 1 && std::abs(at.x - turn.x) <= 15;
          case Moment::asTheFirstFrameGoes:
            break;
        }
        return false;
      }));
      expectNoFaultFooter();
      // (A stop before the carriage set off leaves it where it stood.)
      const std::vector<Piece> pieces = passesSewnSince(resumedFrom);
      if (!pieces.empty()) pass += static_cast<int>(pieces.size()) - 1;
      stoppedAt = carriage();
      resumeKey = 7;
    }
    const std::size_t sewnAtTheLastStop = sewn.size();
    press(resumeKey);
    sewOnUntilDone();
    // The last resume sews on from where the last stop left the carriage: the rest of its pass
    // and the passes after it, with the head running. A stop before any reading of the carriage
    // on the resumed passes cannot tell a place near a turn on the pass after it from the same
    // place on the pass before: the knot may come out that much thicker, never thinner.
    const double thicker = c.later.back() == Moment::asTheFirstFrameGoes ? passLength() : 0;
    expectTheRestOfThePassesSewn(sewnAtTheLastStop, stoppedAt, pass, c.passes, thicker);
    expectNoStitchSewnAgain(sewnAtTheFirstStop, sectionStartOf(n), n);
    expectEachPlaceCutOnce(2u);
    nextCase();
  }
}

// Heads 16 and 22, 5 passes, at a trim and at the pattern's end: the section's last stitch is as
// long as the others, so its END tie-off's passes run back and forth over it alone. A stop key
// just past the turn into pass 1; the STOP gets there, the answer to the SEW OFF behind it is
// lost on the cable, and the board refuses every other one of the stop's questions after it (3
// or 4 times), so that the STOP goes again after each. The stop's own readings of the standing
// carriage, asked after the head went off, come before the last STOP: none of them tells where
// the carriage was before the stop, though by the pace of a carriage still going they would lie
// on a later pass. The resume sews the rest of pass 1 from where the carriage stands and the
// passes after it, none left out.
TEST_F(KnotStoppedAgain, AStopsOwnReadingsBeforeItsLastStopDoNotPlaceTheHeadsGoingOff) {
  struct Case {
    int model;
    int row;  // the section whose end the stop comes at (row 1: the pattern's end)
    int refusals;
  };
  const Case cases[] = {{16, 0, 3}, {16, 1, 4}, {22, 1, 3}, {22, 0, 4}};
  constexpr int kPasses = 5;
  constexpr double kStopAt = 20;  // counts from the turn
  const auto begins = [](const std::string& frame, const char* text) {
    return frame.rfind(text, 0) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", row " + std::to_string(c.row) + ", " +
                 std::to_string(c.refusals) + " refusals");
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithEnds(c.model, kPasses, c.row, &n, &lastSewn, kLength, 0));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    const std::vector<std::string>& frames = machine->motor().frameLog();
    SimFaults& faults = machine->motor().faults();
    std::size_t framesAtTheKey = 0;
    int refused = 0;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      if (framesAtTheKey == 0) {
        const bool onPass1 = passesBegunSince(lastSewn) == 1;
        if (!onPass1 || std::hypot(carriage().x - b.x, carriage().y - b.y) < kStopAt) return;
        if (!machine->display().pressKey(3)) return;
        faults.loseAnswerTo = "SEW0";
        framesAtTheKey = frames.size();
        return;
      }
      // Every other question after the SEW OFF's (the first of them answered) is refused.
      if (!faults.refuseFrame.empty()) return;
      const auto sewOff = std::find_if(frames.begin() + static_cast<std::ptrdiff_t>(framesAtTheKey),
                                       frames.end(), [&](const std::string& f) {
                                         return begins(f, "SEW0RM");
                                       });
      const auto questions = std::count_if(sewOff, frames.end(), [&](const std::string& f) {
        return begins(f, "RM");
      });
      if (questions % 2 == 0) return;
      faults.refuseFrame = "RM";
      if (++refused == c.refusals) stopTimer.setEnabled(false);
    });
    stopTimer.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    stopTimer.setEnabled(false);
    faults.refuseFrame.clear();
    ASSERT_EQ(refused, c.refusals) << "the moment never came";
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    expectNoFaultFooter();
    const Point stoppedAt = carriage();
    const std::size_t sewnAtTheStop = sewn.size();
    ASSERT_EQ(passesBegunSince(lastSewn), 2) << "stopped off pass 1";
    press(7);
    sewOnUntilDone();
    expectTheRestOfThePassesSewn(sewnAtTheStop, stoppedAt, 1, kPasses);
    expectNoStitchSewnAgain(sewnAtTheStop, sectionStartOf(n), n);
    nextCase();
  }
}

// Heads 16 and 22, 5 passes, at a trim and at the pattern's end: a stop mid-way along pass 1,
// and Resume; as the resume's first frame of passes goes, the board's answers are lost on the
// cable, so that the writer's question before the rest of the passes is never answered and the
// run stops with the carriage part way along the passes. That stop places the carriage on the
// pass it stands on like any other: the next Resume sews the rest of that pass and the passes
// after it, not all of them again from the section's last stitch.
TEST_F(KnotStoppedAgain, AnAnswerLostAsTheResumedPassesAreWrittenPlacesTheStopOnThem) {
  struct Case {
    int model;
    int row;  // the section whose end the stops come at (row 1: the pattern's end)
  };
  constexpr int kPasses = 5;
  for (const Case& c : {Case{16, 0}, Case{16, 1}, Case{22, 0}, Case{22, 1}}) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", row " + std::to_string(c.row));
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, kPasses, c.row, &n, &lastSewn));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    ASSERT_NO_FATAL_FAILURE(sewAndStopMidWayAlong(1, lastSewn));
    const std::size_t sewnAtTheFirstStop = sewn.size();
    const std::size_t movesBefore = motorCommands("MOVE").size();
    bool lost = false;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      if (lost || motorCommands("MOVE").size() == movesBefore) return;
      machine->motor().faults().dropSentBytes = 200;
      lost = true;
    });
    stopTimer.setEnabled(true);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    stopTimer.setEnabled(false);
    ASSERT_TRUE(lost);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    machine->motor().faults().dropSentBytes = 0;
    const std::vector<Piece> resumed = passesSewnSince(sewnAtTheFirstStop);
    ASSERT_FALSE(resumed.empty()) << "the carriage never left its place";
    const int pass = static_cast<int>(resumed.size());
    ASSERT_LT(pass, kPasses) << "the passes were all sewn before the stop";
    const Point stoppedAt = carriage();
    const std::size_t sewnAtTheStop = sewn.size();
    press(7);
    sewOnUntilDone();
    // No answer was read on the resumed passes: a place near a turn may be taken for the pass
    // before it, so the knot may come out that much thicker, never thinner.
    expectTheRestOfThePassesSewn(sewnAtTheStop, stoppedAt, pass, kPasses, passLength());
    expectNoStitchSewnAgain(sewnAtTheFirstStop, sectionStartOf(n), n);
    nextCase();
  }
}

// Heads 16 and 22, 3 and 4 passes, at a trim and at the pattern's end: an answer of the motor
// board is lost on the cable as the section's last stitch is sewn, so that the readings after
// it in the wait for the passes tell where the carriage is but not when. A stop key once every
// pass is sewn, the carriage standing at their end: the readings still followed it pass by
// pass, so the stop finds the knot made, and the resume sews none of its passes again.
TEST_F(KnotStoppedAgain, AStopAfterTheLastPassFindsTheKnotMadeThoughAnAnswerWasLost) {
  struct Case {
    int model;
    int passes;
    int row;  // the section whose end the stop comes at (row 1: the pattern's end)
  };
  const Case cases[] = {{16, 3, 0}, {16, 4, 1}, {22, 4, 0}, {22, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes, row " + std::to_string(c.row));
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, c.passes, c.row, &n, &lastSewn));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    const auto passesBegun = [&]() -> std::ptrdiff_t {
      const auto at = std::find(sewn.begin(), sewn.end(), lastSewn);
      return at == sewn.end() ? -1 : sewn.end() - at - 1;
    };
    bool answerLost = false;
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      if (!answerLost && passesBegun() >= 0) {
        machine->motor().faults().dropSentBytes = 1;
        answerLost = true;
      }
      return passesBegun() == c.passes && !machine->motor().moving();
    }));
    ASSERT_EQ(passesSewnSince(0).size(), static_cast<std::size_t>(c.passes));
    const Point end = passEnd(c.passes);
    ASSERT_EQ(carriage().x, end.x);
    ASSERT_EQ(carriage().y, end.y);
    expectNoFaultFooter();
    const std::size_t sewnAtTheStop = sewn.size();
    resumeWithTheKnotMade(sewnAtTheStop, n);
    nextCase();
  }
}

// Heads 16 and 22, 3 and 4 passes, at a trim and at the pattern's end: an answer of the motor
// board comes split on the cable, its rest 300 or 700 ms later, as the carriage nears the end of the
// knot's last pass, so that the wait for the passes gets no reading while the head runs and
// stops the carriage and the head. Split as the carriage nears the end of the run's own knot, or
// as the answer to the first question after a resume's one frame with the rest of the last pass
// (stopped by a key mid-way along it): then the rest is read afterwards as a record cut short,
// which may be the board's refusal of that frame. The carriage stands where the last pass ends,
// where a refused frame would not have left it: the stop finds the knot made and says no
// CARRIAGE NOT ARRIVED, and the resume sews none of its passes nor any stitch of the section
// again.
TEST_F(KnotStoppedAgain, AnAnswerSplitAsTheLastPassEndsLeavesTheKnotMade) {
  struct Case {
    int model;
    int passes;
    int row;       // the section whose end the answer is split at (row 1: the pattern's end)
    bool resumed;  // split after the frame of a resume's rest of the last pass
    std::int64_t restAfterMs = 300;
  };
  const Case cases[] = {{16, 3, 0, true},       {16, 4, 1, true},       {22, 3, 1, true},
                        {22, 4, 0, true},       {16, 3, 1, false},      {22, 4, 0, false},
                        {16, 4, 0, true, 700},  {22, 3, 1, false, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes, row " + std::to_string(c.row) +
                 (c.resumed ? ", split after a resume's frame" : ", split near the knot's end") +
                 ", the rest " + std::to_string(c.restAfterMs) + " ms later");
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, c.passes, c.row, &n, &lastSewn));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    const auto passesBegun = [&] { return passesBegunSince(lastSewn); };
    const Point end = passEnd(c.passes);
    const auto nearTheEnd = [&] {
      return passesBegun() == c.passes &&
             std::hypot(carriage().x - end.x, carriage().y - end.y) <= 40;
    };
    std::size_t movesBefore = 0;
    bool split = false;
    const auto splitOnce = [&](const std::function<bool()>& moment) {
      stopTimer.setInterval(1);
      stopTimer.onTick([&, moment] {
        if (split || !moment()) return;
        machine->motor().faults().splitAnswerAt = 10;
        machine->motor().faults().splitDelayMs = c.restAfterMs;
        split = true;
      });
      stopTimer.setEnabled(true);
    };
    if (c.resumed) {
      // Mid-way along the last pass: the rest of it lies well beyond the arrival tolerance.
      ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
        const double left = std::hypot(carriage().x - end.x, carriage().y - end.y);
        return passesBegun() == c.passes && machine->motor().moving() && left >= 70 &&
               left <= 100;
      }));
      movesBefore = motorCommands("MOVE").size();
      splitOnce([&] { return motorCommands("MOVE").size() > movesBefore; });
      press(7);
    } else {
      splitOnce(nearTheEnd);
      press(8);
    }
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    stopTimer.setEnabled(false);
    ASSERT_TRUE(split);
    const std::size_t sewnAtTheStop = sewn.size();
    // No reading came while the head ran: the run stopped all the same. Where the stop read the
    // rest of the answer, late as a sound cable may bring it, the run went on by itself.
    if (currentScreen != kStoppedScreen) {
      sewOnUntilDone();
    } else {
      ASSERT_EQ(carriage().x, end.x);
      ASSERT_EQ(carriage().y, end.y);
      EXPECT_EQ(machine->display().screen().footer.find(kNotArrivedFooter), std::string::npos)
          << machine->display().screen().footer;
      resumeWithTheKnotMade(sewnAtTheStop, n);
    }
    // Either way the knot is sewn once: its passes, in pieces where a stop split one.
    double along = 0;
    for (const Piece& piece : passesSewnSince(0)) {
      along += std::hypot(piece.to.x - piece.from.x, piece.to.y - piece.from.y);
    }
    EXPECT_NEAR(along, c.passes * passLength(), 4.0) << "the knot sewn again";
    nextCase();
  }
}


// Heads 16 and 22, 3 passes, at a trim and at the pattern's end: the section's short last
// stitch goes straight on from the one before, so that its END tie-off's passes run back over
// both. The board's answers turn 400 ms late as the last stitch begins, and a key stops the
// run just past the turn into pass 1: where the carriage stands lies on the stitches and on the
// pass alike. The answers to the questions asked before the stop, read late, found the carriage
// further along the last stitch than where it stands: it can only stand on the pass, and the
// resume sews the rest of pass 1 and the passes after it from there, never the stitches and
// the whole knot again.
TEST_F(KnotStoppedAgain, AStopJustPastTheTurnWithTheAnswersLateIsOnThePass) {
  struct Case {
    int model;
    int row;  // the section whose end the stop comes at (row 1: the pattern's end)
  };
  const Case cases[] = {{16, 0}, {16, 1}, {22, 0}, {22, 1}};
  constexpr int kPasses = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", row " + std::to_string(c.row));
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, kPasses, c.row, &n, &lastSewn, 0));
    const Point lastStart{static_cast<double>(sewStitchTable(n, 1)),
                          static_cast<double>(sewStitchTable(n, 2))};
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    bool late = false;
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      if (!late && passesBegunSince(lastSewn) < 0 && onSegment(lastStart, b, carriage()) &&
          machine->motor().moving()) {
        machine->motor().faults().sendDelayMs = 400;
        late = true;
      }
      return passesBegunSince(lastSewn) == 1 && (carriage().x != b.x || carriage().y != b.y);
    }));
    machine->motor().faults().sendDelayMs = 0;
    ASSERT_TRUE(late);
    runFor(3000);
    const Point stoppedAt = carriage();
    // Where the case means it to: on pass 1, part way back over the section's last stitches.
    ASSERT_TRUE(onSegment(a, b, stoppedAt) && stoppedAt.x > a.x && stoppedAt.x < b.x)
        << stoppedAt.x << "," << stoppedAt.y;
    const std::size_t sewnAtTheStop = sewn.size();
    press(7);
    sewOnAndExpectOnlyTheRestOfThePasses(sewnAtTheStop, stoppedAt, 1, kPasses, n);
  }
}

// Heads 16 and 22, 4 passes, at a trim and at the pattern's end: a stop mid-way along pass 2 of
// the END tie-off, then an action of the Resume Point or Sewing Stopped screen (or of a screen
// reached from them) stopped by a key before it moved anything (the carriage stands where the
// stop left it, nothing sewn), back on the stopped screen, and a resume. The action changed
// nothing: the resume sews the rest of pass 2 and passes 3 and 4 from where the stop left the
// carriage, never the whole knot again, nor any stitch of the section. The needle stop taken
// where the stop left the carriage, with no jog, moves the pattern by nothing and changes
// nothing either.
TEST_F(KnotStoppedAgain, AnActionStoppedBeforeItMovesKeepsTheKnotsPassesLeft) {
  struct Case {
    const char* what;
    int model;
    int row;                 // the section whose end the stop comes at (row 1: the pattern's end)
    std::vector<int> reach;  // the keys from the stopped screen to the action's screen
    int action;
    std::vector<int> resume;  // the keys from the stopped screen, the last the resume's
  };
  const Case cases[] = {
      {"Trace Back, Resume No Tie Off", 22, 1, {1}, 1, {8}},
      {"Trace Forward, Resume", 16, 0, {1}, 5, {7}},
      {"Step Back, Resume Sewing", 16, 1, {1}, 2, {1, 8}},
      {"Step Forward, Resume No Tie Off", 22, 0, {1}, 6, {8}},
      {"Resume Sewing, Resume", 22, 1, {1}, 8, {7}},
      {"Resume, Resume No Tie Off", 16, 0, {}, 7, {8}},
      {"Resume No Tie Off, Resume Sewing", 22, 0, {}, 8, {1, 8}},
      {"Nearest Stitch, Resume", 16, 1, {5}, 8, {7}},
      {"Use This Spot with no jog, Resume", 16, 0, {1, 7}, 7, {7}},
  };
  constexpr int kPasses = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(c.model) + ", row " +
                 std::to_string(c.row));
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, kPasses, c.row, &n, &lastSewn));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    ASSERT_NO_FATAL_FAILURE(sewAndStopMidWayAlong(2, lastSewn));
    expectNoFaultFooter();
    const Point stoppedAt = carriage();
    const std::size_t sewnAtTheStop = sewn.size();
    for (int key : c.reach) press(key);
    runFor(1500);
    // A key 150 ms after the action's: its screen is drawn, the carriage not yet under way.
    int ticks = 0;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      if (++ticks < 150) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(4);
    });
    stopTimer.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(c.action));
    for (int i = 0; i < 100 && (machineBusy() || currentScreen == kSewingScreen); ++i) runFor(100);
    runFor(2000);
    stopTimer.setEnabled(false);
    ASSERT_EQ(ticks, 150);
    ASSERT_EQ(carriage().x, stoppedAt.x) << "the action moved the carriage";
    ASSERT_EQ(carriage().y, stoppedAt.y) << "the action moved the carriage";
    ASSERT_EQ(sewn.size(), sewnAtTheStop);
    for (int k = 0; k < 3 && currentScreen != kStoppedScreen; ++k) press(4);
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    runFor(1500);
    for (int key : c.resume) press(key);
    // A resume that finds the motors off engages them first, and is pressed again.
    for (int k = 0; k < 2 && currentScreen == kStoppedScreen; ++k) press(c.resume.back());
    sewOnAndExpectOnlyTheRestOfThePasses(sewnAtTheStop, stoppedAt, 2, kPasses, n);
  }
}

// Head 16, 3 passes, at a trim and at the pattern's end: a new run gone to the pattern's start
// (Sew Again) and stopped there before its head started; Motors Off, the carriage pushed near the
// end of a section's last stitch, Nearest Stitch there, and Resume. The place picked is no new
// run's start: the resume sews that section's END tie-off alone, from the stitch's end, as at any
// section's end, with no START tie-off over the last stitch before it (a double knot).
TEST_F(KnotStoppedAgain, ASectionsEndPickedAfterGoingToTheStartSewsItsKnotAlone) {
  constexpr int kPasses = 3;
  for (const int row : {0, 1}) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(16, kPasses, row, &n, &lastSewn));
    beginRunAtTheStart();
    loadktScreen(kStoppedScreen);
    ASSERT_NO_FATAL_FAILURE(nearestStitchAtTheLastStitchsEnd());
    const std::size_t resumedFrom = machine->motor().sewnLog().size();
    for (int k = 0; k < 2 && currentScreen == kStoppedScreen; ++k) press(7);
    sewOnAndExpectOnlyTheRestOfThePasses(resumedFrom, b, 1, kPasses, n);
  }
}

// Heads 16 and 22, 4 passes, at a trim and at the pattern's end: the carriage pushed near the
// end of the section's last stitch after a stop, and Nearest Stitch there, so that Resume sews
// the whole knot from that end; the board refuses the frame after the one the carriage sets off on
// (a frame damaged on the cable), or the status byte of a position answer comes damaged and reads
// as a limit switch, as the carriage sets off (the writer's question reads it) or further along
// pass 1 (the wait for the passes reads it); the run stops with the carriage on the first
// passes. The passes run back over the stitch before, or beside it: wherever the carriage stands
// on them, only passes were written since it stood at the stitch's end, so the next Resume sews
// on from there, the rest of its pass and the passes after it, never a START tie-off and the
// section's last stitches again.
TEST_F(KnotStoppedAgain, AFrameRefusedOrASwitchMisreadOnTheResumedPassesLeavesTheStopOnThem) {
  struct Case {
    int model;
    int row;  // the section whose end the knot is at (row 1: the pattern's end)
    std::int32_t across;  // counts the last stitch goes across the one before
    bool statusDamaged;   // else a frame of moves refused
    // Counts the carriage is along pass 1 when the fault comes: a status byte damaged as it sets
    // off is read by the writer's question beside the passes, one further on by the wait for
    // the passes written.
    int along;
  };
  const Case cases[] = {{16, 0, 0, false, 0},       {22, 1, 0, false, 0},
                        {16, 1, kAcross, false, 0}, {16, 0, kAcross, true, 0},
                        {22, 1, 0, true, 0},        {16, 0, kAcross, true, 40},
                        {22, 1, 0, true, 40}};
  constexpr int kPasses = 4;
  // The status byte of the board's position answer.
  constexpr int kStatusByte = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", row " + std::to_string(c.row) +
                 ", across " + std::to_string(c.across) +
                 (c.statusDamaged ? ", status damaged" : ", frame refused") + " " +
                 std::to_string(c.along) + " counts along");
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(
        readyWithShortSlantedEnds(c.model, kPasses, c.row, &n, &lastSewn, c.across));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    ASSERT_NO_FATAL_FAILURE(sewAndStopMidWayAlong(2, lastSewn));
    ASSERT_NO_FATAL_FAILURE(nearestStitchAtTheLastStitchsEnd());
    const std::size_t resumedFrom = sewn.size();
    // The fault comes once the carriage, the head running, is c.along counts on its way.
    const Point setOffAt = carriage();
    stopTimer.setInterval(1);
    stopTimer.onTick([this, &c, setOffAt] {
      if (!machine->motor().headRunning() || !machine->motor().moving()) return;
      const Point at = carriage();
      if (std::hypot(at.x - setOffAt.x, at.y - setOffAt.y) < c.along) return;
      stopTimer.setEnabled(false);
      SimFaults& faults = machine->motor().faults();
      if (c.statusDamaged) {
        faults.faultAnswerTo = "RM";
        faults.corruptSentByte = kStatusByte;
      } else {
        faults.refuseMovesFrame = 1;
      }
    });
    stopTimer.setEnabled(true);
    press(7);  // Nearest Stitch engaged the motors
    runUntilScreenLeaves(kSewingScreen);
    EXPECT_FALSE(stopTimer.isEnabled()) << "the carriage never set off";
    stopTimer.setEnabled(false);
    runFor(3000);
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    const std::vector<Piece> pieces = passesSewnSince(resumedFrom);
    ASSERT_FALSE(pieces.empty()) << "stopped before the carriage left the stitch's end";
    const int pass = static_cast<int>(pieces.size());
    ASSERT_LE(pass, kPasses);
    const Point stoppedAt = carriage();
    const std::size_t sewnAtTheStop = sewn.size();
    for (int k = 0; k < 3 && currentScreen == kStoppedScreen; ++k) press(7);
    sewOnAndExpectOnlyTheRestOfThePasses(sewnAtTheStop, stoppedAt, pass, kPasses, n);
  }
}

// Heads 16 and 22, 4 passes, at a trim and at the pattern's end: a stop mid-way along pass 1,
// and Resume; as the carriage nears the end of the last pass, the board's answers turn 160 to
// 400 ms late (as a sound cable may bring them). The wait for the passes gives up on its question
// with the head on and the run stops for the late answer; the answer comes (the stop reads it)
// and the run goes on by itself to the pattern's end, with no key: the rest of pass 1 and passes
// 2 to 4 are sewn once, never again over the finished knot (pass 4 ends where pass 2 does), and
// nothing of the section's stitches again.
TEST_F(KnotStoppedAgain, AnswersLateAsTheResumedPassesEndLetTheRunGoOnWithTheKnotSewnOnce) {
  struct Case {
    int model;
    int row;  // the section whose end the knot is at (row 1: the pattern's end)
    std::int64_t lateMs;
  };
  const Case cases[] = {{16, 0, 201}, {16, 1, 160}, {16, 0, 400}, {16, 1, 300},
                        {22, 1, 201}, {22, 0, 160}, {22, 1, 400}, {22, 0, 300}};
  constexpr int kPasses = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", row " + std::to_string(c.row) +
                 ", answers " + std::to_string(c.lateMs) + " ms late");
    std::int32_t n = 0;  // the section's last stitch
    std::string lastSewn;
    ASSERT_NO_FATAL_FAILURE(readyWithShortSlantedEnds(c.model, kPasses, c.row, &n, &lastSewn));
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    ASSERT_NO_FATAL_FAILURE(sewAndStopMidWayAlong(1, lastSewn));
    const Point stoppedAt = carriage();
    const std::size_t sewnAtTheStop = sewn.size();
    // Late from when the carriage nears the end of the last pass until long after it.
    const Point end = passEnd(kPasses);
    bool late = false;
    std::int64_t lateSince = 0;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      const bool nearTheEnd = sewn.size() - sewnAtTheStop == kPasses - 1 &&
                              std::hypot(carriage().x - end.x, carriage().y - end.y) <= 60;
      if (!late && nearTheEnd) {
        machine->motor().faults().sendDelayMs = c.lateMs;
        late = true;
        lateSince = tickCount();
      } else if (late && tickCount() - lateSince >= 3000) {
        machine->motor().faults().sendDelayMs = 0;
        stopTimer.setEnabled(false);
      }
    });
    stopTimer.setEnabled(true);
    press(7);
    sewOnUntilDone();
    stopTimer.setEnabled(false);
    ASSERT_TRUE(late);
    EXPECT_EQ(machine->display().screen().footer.find(kNoPositionFooter), std::string::npos);
    expectTheRestOfThePassesSewn(sewnAtTheStop, stoppedAt, 1, kPasses);
    expectNoStitchSewnAgain(sewnAtTheStop, sectionStartOf(n), n);
    nextCase();
  }
}

// Whether the carriage, read where it came to stand after the writer's moves, carried every one
// of them out: at the end of the last, and on no earlier move through that place. The rest of a
// knot's pass a resume writes may be a few counts long, shorter than the arrival tolerance, so
// that its start lies near its end too: read at its end, the pass is done, and a stop for an
// answer late on the cable then finds the knot made. Where an earlier move runs through the
// place (passes that end where they began), the place alone cannot tell.
TEST_F(KnotStoppedAgain, ACarriageReadAtTheEndOfAFewCountsLeftCarriedThemOut) {
  struct Case {
    const char* what;
    MoveEnds moves;  // their ends, from where the carriage stands
    bool everyMove;
  };
  const Case cases[] = {
      {"one count left of a pass", {{-1, 0}}, true},
      {"two counts left of a pass", {{-2, 0}}, true},
      {"nine counts left of a slanted pass", {{-9, 2}}, true},
      {"a whole pass", {{-140, 0}}, true},
      {"a pass there and back", {{140, 0}, {0, 0}}, false},
      {"a few counts back along the pass before", {{140, 0}, {136, 0}}, false},
      {"a count back along the pass before", {{-3, 0}, {-2, 0}}, false},
  };
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(writeMovesFromTheStand(c.moves));
    MoveWriter& writer = runWriter();
    runFor(2000);
    double x = 0, y = 0;
    ASSERT_TRUE(getMotorPosition(x, y));
    ASSERT_EQ(x, kX + c.moves.back()[0]);
    ASSERT_EQ(y, kY + c.moves.back()[1]);
    EXPECT_EQ(writer.carriedOutEveryMove(x, y, tickCount()), c.everyMove);
  }
}

// Which move after the first `from` the carriage, read at a place, stands on, as a stop on a
// knot's passes is placed: a move's end (the start of the run of moves, where the carriage
// stood, above all) counts only for a reading within the board's rounding of it. A reading a
// few counts beyond it, within the arrival tolerance, has the carriage gone on: along the
// first pass from where it stood, or onto the move after that end.
TEST_F(KnotStoppedAgain, APlaceAFewCountsPastAMovesEndIsOnTheMoveAfterIt) {
  struct Case {
    const char* what;
    MoveEnds moves;  // their ends, from where the carriage stands
    std::size_t from;
    std::array<double, 2> read;
    int onMove;
  };
  const Case cases[] = {
      {"where it stood", {{-140, 0}, {0, 0}}, 0, {0, 0}, 0},
      {"eleven counts along the first pass", {{-140, 0}, {0, 0}}, 0, {-11, 0}, 1},
      {"at the turn", {{-140, 0}, {0, 0}}, 0, {-140, 0}, 1},
      {"five counts on past a stitch's end", {{100, 0}, {140, 0}}, 1, {105, 0}, 1},
      {"at the stitch's end", {{100, 0}, {140, 0}}, 1, {100, 0}, 0},
  };
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(writeMovesFromTheStand(c.moves));
    MoveWriter& writer = runWriter();
    EXPECT_EQ(writer.moveAfter(c.from, kX + c.read[0], kY + c.read[1], tickCount()), c.onMove);
    runFor(2000);
  }
}

// A seam that turns back on itself (stitch 2 out along +X, stitch 3 back over it), the carriage
// read as it goes until it is half way along stitch 2, so that the writer knows the pace. Then
// a place `before` counts short of the turn, asked for `afterTheTurnMs` after the carriage got
// to the turn (a STOP sent late, when the carriage halted before it): the place lies on both
// stitches. Twenty counts apart along the seam the pace cannot tell which pass the carriage got
// to, and the stop takes stitch 2, whose rest the resume sews, never stitch 3, which would leave
// it out; three hundred apart it can, and takes the pass it got to.
TEST_F(KnotStoppedAgain, AStopJustShortOfATurnIsPlacedOnTheStitchBeforeIt) {
  struct Case {
    const char* what;
    double before;           // counts short of the turn
    std::int64_t afterTheTurnMs;
    std::int32_t stitch;
  };
  const Case cases[] = {
      {"ten counts short, asked as the carriage turns", 10, 0, 2},
      {"ten counts short, asked 10 ms after the turn", 10, 10, 2},
      {"ten counts short, asked as the carriage passes it again", 10, 30, 2},
      {"150 counts short, asked on the way out", 150, -250, 2},
      {"150 counts short, asked as the carriage passes it again", 150, 250, 3},
  };
  constexpr double kStitch = 400;
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(kX, kY));
    MoveWriter& writer = runWriter();
    writer.restart(kX, kY);
    const double ends[] = {kStitch, 2 * kStitch, kStitch, 0};
    for (std::int32_t i = 1; i <= 4; ++i) {
      ASSERT_TRUE(writer.move(kX + ends[i - 1], kY, "N", "N", i));
    }
    ASSERT_TRUE(writer.flush());
    // Read every 20 ms until half way along stitch 2; the turn's time then found on the board.
    std::int64_t turnedAt = -1;
    bool reading = true;
    for (int ms = 0; ms < 5000 && turnedAt < 0; ms += 2) {
      runFor(2);
      const auto at = machine->motor().motorCounters();
      if (reading && ms % 20 == 0) {
        writer.carriageSeen(static_cast<double>(at[0]), static_cast<double>(at[1]), tickCount());
        ASSERT_EQ(writer.fault(), WriterFault::none);
        reading = at[0] < kX + 1.5 * kStitch;
      }
      if (at[0] >= kX + 2 * kStitch) turnedAt = tickCount();
    }
    ASSERT_GE(turnedAt, 0) << "the carriage never got to the turn";
    EXPECT_EQ(writer.stitchAt(kX + 2 * kStitch - c.before, kY, turnedAt + c.afterTheTurnMs),
              c.stitch);
    runFor(3000);
    writer.close();
  }
}

// Passes back and forth over one line (out 100 counts and back, twice), the carriage read every
// 50 ms as it goes until a reading finds it on its way back along the first return, and read
// no more (a chattering line damages every answer after that). A STOP then stands it on the
// first return or on the second, well past any turn: the STOP's time tells which at the pace,
// where the least place at or after the last reading would put it on the first return every
// time (and its resume sew two passes over the knot again). A record cut short on the cable
// after the last reading (the chatter) is no frame of moves refused: the pace holds. Just short
// of a turn, with the STOP's time as late as the pace may be out by, the pass before the turn
// is kept: one placed after it would leave the rest of that pass unsewn.
TEST_F(KnotStoppedAgain, AStopOnThePassesAfterTheReadingsEndIsPlacedByItsTime) {
  struct Case {
    const char* what;
    bool cutShort;          // a record cut short after the last reading
    int onMove;             // the move the STOP comes on
    double stopAt;          // counts out along the line, or less, where it comes
    std::int64_t lateByMs;  // how much later than the carriage's the STOP's time is given
    int placed;             // the move it is placed on
  };
  const Case cases[] = {
      {"on the first return", false, 2, 40, 0, 2},
      {"on the second return", false, 4, 40, 0, 4},
      {"on the first return, a record cut short since", true, 2, 40, 0, 2},
      {"on the second return, a record cut short since", true, 4, 40, 0, 4},
      {"on the first return just short of its turn, the pace out", false, 2, 6, 80, 2},
  };
  constexpr double kPass = 100;
  connectCalibrated(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(motorsOnAndCarriageAt(kX, kY));
    MoveWriter& writer = runWriter();
    writer.restart(kX, kY);
    const double ends[] = {kPass, 0, kPass, 0};
    for (const double end : ends) ASSERT_TRUE(writer.move(kX + end, kY, "C", "C"));
    ASSERT_TRUE(writer.flush());
    // Asked behind the moves, as the run's own questions are: its answer says the board took
    // them.
    askMotorBoard("REPORT MOTOR POSITION");
    const std::uint32_t refusals = motorRefusals();
    int move = 1;
    double lastRead = -1;
    std::int64_t stoppedAt = -1;
    for (int ms = 0; ms < 8000 && stoppedAt < 0; ms += 2) {
      runFor(2);
      const double x = static_cast<double>(machine->motor().motorCounters()[0]) - kX;
      if (move % 2 == 1 && x >= kPass) ++move;
      if (move % 2 == 0 && x <= 0) ++move;
      if (lastRead < 0 && ms % 50 == 0) {
        writer.carriageSeen(x + kX, kY, tickCount());
        ASSERT_EQ(writer.fault(), WriterFault::none);
        if (move == 2) lastRead = x;
        if (move == 2 && c.cutShort) {
          machine->motor().faults().partialAnswerBytes = 3;
          askMotorBoard("REPORT MOTOR POSITION");
        }
      }
      if (move == c.onMove && lastRead >= 0 && x <= c.stopAt) stoppedAt = tickCount();
    }
    ASSERT_GE(stoppedAt, 0) << "the carriage never got there";
    ASSERT_GT(lastRead, c.stopAt + 20) << "read too near the stop";
    readMotorAnswers();
    ASSERT_EQ(motorRefusals() > refusals, c.cutShort);
    const double x = static_cast<double>(machine->motor().motorCounters()[0]);
    EXPECT_EQ(writer.moveAfter(0, x, kY, stoppedAt, stoppedAt + c.lateByMs), c.placed);
    runFor(3000);
    readMotorAnswers();
    writer.close();
  }
}

}  // namespace
}  // namespace farnolia
