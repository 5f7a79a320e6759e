// Position answers damaged on the cable, one character of the counts a letter: the answer is
// lost, asked again, and the run goes on as with an answer cut short. And a START tie-off's
// frame damaged on its way to the board, whose refusal is lost on the cable.

#include "judged_passes.h"
#include "lost_frame_fixture.h"

#include <array>
#include <cstdint>
#include <string>

#include "sewing/motor_control.h"
#include "sewing/sewing_run.h"

namespace farnolia {
namespace {

// One position answer with a damaged digit, going to the start, in a seam, in a section's END
// knot and its cut, and as the answer to a stop's SEW OFF question, heads 7, 16 and 22 on the
// link's timing: the run never stops by itself (a stop key shows no NO CARRIAGE REPLY), and
// every stitch is sewn once.
TEST_F(LostFrame, APositionAnswerWithADamagedDigitIsAskedAgainAndNothingElseComesOfIt) {
  enum class At { goingToTheStart, seam, knot, seamThenAKey, stopsSewOff };
  const struct {
    const char* name;
    At at;
    int byte;  // of the answer: 2-8 field A (x), 9-15 field B (y)
  } places[] = {
      {"going to the start", At::goingToTheStart, 2},
      {"in a seam", At::seam, 9},
      {"in section 1's END knot", At::knot, 2},
      {"in a seam, a stop key 200 ms after it", At::seamThenAKey, 5},
      {"the stop's SEW OFF answer", At::stopsSewOff, 3},
  };
  for (const auto& place : places) {
    for (const int model : {7, 16, 22}) {
      const std::string what = std::string(place.name) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 1));
      const bool withKey = place.at == At::stopsSewOff || place.at == At::seamThenAKey;
      const std::size_t sewnAtTheFault = place.at == At::goingToTheStart ? 0
                                         : place.at == At::knot          ? kSectionStitches
                                                                         : kSewnAtTheStop;
      // The stopped screen seen before the run is done (or, with a key, before the key).
      bool stoppedSeen = false;
      bool struck = false;
      std::int64_t keyDueAt = -1;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        if (machine->display().screen().title.find("SEWING STOPPED") != std::string::npos &&
            !withKey) {
          stoppedSeen = true;
        }
        if (keyDueAt >= 0 && tickCount() >= keyDueAt) {
          keyDueAt = -1;
          machine->display().pressKey(3);
        }
        if (struck || sewnCount() < sewnAtTheFault) return;
        struck = true;
        SimFaults& faults = machine->motor().faults();
        faults.faultAnswerTo = place.at == At::stopsSewOff ? "SEW0RM" : "RM";
        faults.corruptSentByte = place.byte;
        if (place.at == At::stopsSewOff) machine->display().pressKey(3);
        if (place.at == At::seamThenAKey) keyDueAt = tickCount() + 200;
      });
      ASSERT_NO_FATAL_FAILURE(sewWatching(look));
      const SimFaults& faults = machine->motor().faults();
      EXPECT_TRUE(struck);
      EXPECT_TRUE(faults.faultAnswerTo.empty() && faults.corruptSentByte < 0)
          << "no answer was damaged";
      EXPECT_FALSE(stoppedSeen) << machine->display().screen().footer;
      const std::string footer = machine->display().screen().footer;
      EXPECT_EQ(footer.find(kNoPositionFooter), std::string::npos) << footer;
      if (withKey) {
        EXPECT_EQ(currentScreen, kStoppedScreen) << footer;
        ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
      }
      EXPECT_EQ(currentScreen, kDoneScreen) << footer;
      expectEveryStitchOnceInPieces();
      startAfresh();
    }
  }
}

// The frame of a START tie-off's two passes (out along the section's first stitch and back to
// where the carriage stands) damaged on its way to the board, which refuses it, and every byte
// of the refusal lost on the cable, at the run's first start and at section 2's, heads 7, 16
// and 22 on the link's timing. The carriage never sets off, and the answers find it where it
// stood, which is also where the passes end: the run must not sew the seam on without its knot.
// It stops, and the resume sews the knot and then every stitch once, as the soak judges a run.
TEST_F(LostFrame, AStartTieOffRefusedWithItsRefusalLostIsNeverSewnPast) {
  const struct {
    const char* name;
    std::int32_t stitch;  // the section's first
  } starts[] = {{"the run's first start", 1}, {"section 2's start", kSectionStitches + 1}};
  for (const auto& start : starts) {
    for (const int model : {7, 16, 22}) {
      const std::string what = std::string(start.name) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyOnTheLinksTiming(model, what, 1));
      SewParameters.tieOffs = 2;
      const std::array<std::int64_t, 2> sectionStart{sewStitchTable(start.stitch, 1),
                                                     sewStitchTable(start.stitch, 2)};
      JudgedPasses judged(*machine);
      judged.passes.atTheStart();
      bool struck = false;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        judged.follow(*machine);
        SimMotorBoard& motor = machine->motor();
        if (struck || !motor.headRunning() || motor.moving() ||
            motor.motorCounters() != sectionStart) {
          return;
        }
        // The head runs over the section's start: the next frame of moves is the knot's.
        struck = true;
        SimFaults& faults = motor.faults();
        faults.refuseMovesFrame = 1;
        faults.faultAnswerTo = "^MA";
        faults.dropSentBytes = 17;
      });
      ASSERT_NO_FATAL_FAILURE(sewWatching(look));
      const SimFaults& faults = machine->motor().faults();
      ASSERT_TRUE(struck) << "the head never ran over the section's start";
      EXPECT_EQ(faults.refuseMovesFrame, 0) << "no frame of moves was refused";
      EXPECT_TRUE(faults.faultAnswerTo.empty() && faults.dropSentBytes == 0)
          << "the refusal was not lost";
      EXPECT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
      look.setEnabled(true);
      ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
      runFor(5000);
      look.setEnabled(false);
      const soak::SoakReport& report = judged.context.report;
      EXPECT_TRUE(report.ok()) << report.summary();
      EXPECT_EQ(report.stitchesSewn, lastStitch) << report.summary();
      EXPECT_FALSE(machine->motor().headRunning());
      SewParameters.tieOffs = 0;
      startAfresh();
    }
  }
}

}  // namespace
}  // namespace farnolia
