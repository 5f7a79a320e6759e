// A stop key pressed as the knot of a one-stitch section ends: the passes of its START and END
// tie-offs run back and forth over that stitch, so that every place the carriage may stand on
// lies on several of them. The stop places the head's going off on the pass the board was on
// when the STOP reached it, and the resume sews every pass once in all: none left out, none
// sewn again over a knot already made.

#include "whole_run_fixture.h"
#include "support/sewn_piece.h"

#include "sim/sim_board.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

class KnotEndStop : public WholeRunWithTrace {
 protected:
  // A first section of one stitch (kLength counts along X unless told, a trim after it) and a
  // second of a few stitches further on.
  static constexpr std::int32_t kX = 1000, kY = 1000, kLength = 57;
  static std::vector<TestStitch> oneStitchSectionFirst(std::int32_t length = kLength) {
    std::vector<TestStitch> rows = {{kX, kY, kX + length, kY, -8, -8}};
    for (std::int32_t k = 0; k < 5; ++k) {
      const std::int32_t x = kX + 100 * k;
      rows.push_back({x, kY + 300, x + 100, kY + 300, 8, 8});
    }
    return rows;
  }

  // The counts sewn along the row at y: on the one-stitch section (kY), its START passes, the
  // stitch and its END passes, each piece however the stop cut it.
  double countsSewnAlong(std::int32_t y) {
    double counts = 0;
    for (const std::string& line : machine->motor().sewnLog()) {
      const std::optional<SewnPiece> piece = sewnPiece(line);
      if (!piece || piece->y1 != y || piece->y2 != y) continue;
      counts += std::abs(static_cast<double>(piece->x2 - piece->x1));
    }
    return counts;
  }

  std::size_t piecesSewn() {
    std::size_t count = 0;
    for (const std::string& line : machine->motor().sewnLog()) count += sewnPiece(line) ? 1 : 0;
    return count;
  }
};

// Heads 16 and 22, 2 and 4 passes, on the link's own timing and on a busy computer whose
// reader threads are held now and then: the stop key is pressed while the carriage carries
// out the END tie-off's last pass, a few counts to some 40 counts (about 70 ms) short of its
// end, or as it has just stood there (the STOP gets there after the pass ended), or as the pass
// has just begun (the STOP stands the carriage on it). Either way the knot is sewn once in all:
// the resume sews the rest of the passes where the stop was on them and none where the knot was
// made, and the stitches after it once.
TEST_F(KnotEndStop, AStopAsTheLastPassEndsSewsEveryPassOnce) {
  struct Case {
    int model;
    int passes;
    double countsLeft;  // the key once the carriage is this near the last pass's end
    bool busy;
  };
  const Case cases[] = {{22, 4, 2, false},  {22, 4, 12, false}, {22, 4, 25, false},
                        {22, 4, 40, false}, {16, 2, 6, false},  {16, 4, 30, false},
                        {22, 4, 0, false},  {22, 4, 8, true},   {22, 4, 20, true},
                        {16, 4, 35, true},  {16, 4, 0, true},   {22, 4, 55, false},
                        {16, 4, 50, true}};
  std::uint64_t seed = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes, " + std::to_string(static_cast<int>(c.countsLeft)) +
                 " counts left" + (c.busy ? ", readers held" : ""));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, oneStitchSectionFirst()));
    SewParameters.tieOffs = c.passes;
    SimLinkTiming timing = SimLinkTiming::realistic(++seed);
    if (c.busy) {
      timing.timedByReader = true;
      timing.readerStallOneIn = 20;
      timing.readerStallMs = 150;
    }
    machine->setLinkTiming(timing);
    // The START passes and the stitch are sewn, and every END pass but the last.
    const std::size_t beforeTheLastPass = static_cast<std::size_t>(2 * c.passes);
    const double endX = kX + kLength;  // an even number of passes ends where the stitch does
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      if (c.countsLeft == 0) return piecesSewn() == beforeTheLastPass + 1;
      const double x = static_cast<double>(machine->motor().motorCounters()[0]);
      return piecesSewn() == beforeTheLastPass && std::abs(endX - x) <= c.countsLeft;
    }));
    resumeToTheEnd();
    EXPECT_NEAR(countsSewnAlong(kY), (2 * c.passes + 1) * kLength, 2.0)
        << "the knot's passes sewn again or left out";
    EXPECT_NEAR(countsSewnAlong(kY + 300), 500 + 2 * c.passes * 100, 2.0);
    nextCase();
  }
}

// Heads 16 and 22, 4 and 5 passes over a stitch of 143 counts: the stop key is pressed part way
// along one of the END tie-off's passes, its STOP is lost on the cable and the motor board's
// line chatters from then on, so that the stop's readings come damaged and it gives up without
// ever seeing the carriage stand. The head went off at the SEW OFF behind the lost STOP, and the
// carriage ran on with it off into the next pass, which lies over the same counts as the one
// before, until a STOP sent again stood it. The resume sews on from the pass the head went off
// on: every pass of the knot is sewn (a start or an odd number of passes takes the stitch into
// its passes), none sewn over again beyond one pass's length in all, and the next section's
// stitches once.
TEST_F(KnotEndStop, AStopWhoseStopFrameIsLostOnThePassesResumesOnThePassTheHeadLeft) {
  struct Case {
    int model;
    int passes;
    int keyOnPass;  // the END pass the key comes on, part way along it
    std::int64_t chatterEveryUs;
  };
  const Case cases[] = {{16, 4, 3, 951}, {16, 4, 3, 700}, {22, 4, 3, 951},
                        {22, 4, 3, 700}, {16, 5, 2, 951}, {16, 4, 2, 951}};
  constexpr std::int32_t kStitch = 143;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes, the key on pass " + std::to_string(c.keyOnPass));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, oneStitchSectionFirst(kStitch)));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    // The START passes with the stitch, and the END passes before the key's.
    const int withTheStitch = c.passes % 2 == 0 ? c.passes + 1 : c.passes;
    const std::size_t beforeThePass = static_cast<std::size_t>(withTheStitch + c.keyOnPass - 1);
    SimFaults& faults = machine->motor().faults();
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      const double x = static_cast<double>(machine->motor().motorCounters()[0]);
      if (piecesSewn() != beforeThePass || x < kX + 40 || x > kX + kStitch - 40) return false;
      faults.loseFrameWith = "ST";
      faults.lineChatter = {tickCount(), 2500, c.chatterEveryUs, 7};
      return true;
    }));
    EXPECT_TRUE(faults.loseFrameWith.empty()) << "no STOP was sent";
    const std::optional<SewnPiece> last = sewnPiece(machine->motor().sewnLog().back());
    ASSERT_TRUE(last.has_value());
    EXPECT_GT(std::abs(machine->motor().motorCounters()[0] - last->x2), 20)
        << "the carriage stood where the head went off";
    runFor(3000);
    resumeToTheEnd();
    const double knot = (withTheStitch + c.passes) * kStitch;
    EXPECT_GE(countsSewnAlong(kY), knot - 2.0) << "a pass of the knot left out";
    EXPECT_LE(countsSewnAlong(kY), knot + kStitch + 2.0) << "the knot's passes sewn twice";
    EXPECT_NEAR(countsSewnAlong(kY + 300), 100 * (5 + withTheStitch - 1 + c.passes), 2.0);
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
