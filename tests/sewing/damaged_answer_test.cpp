// Position answers damaged on the cable, one character of the counts a letter: the answer is
// lost, asked again, and the run goes on as with an answer cut short.

#include "lost_frame_fixture.h"

#include <cstdint>
#include <string>

#include "sewing/motor_control.h"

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

}  // namespace
}  // namespace farnolia
