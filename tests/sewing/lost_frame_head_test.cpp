// Every path that switches the head, with one of its frames lost on the cable.

#include "lost_frame_fixture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// Every path that switches the head goes through the board's keeper: with any one frame of the
// head's (SEW OFF, SEW ON, PK ENTER, PK GO, QUERY or its answer, ACTIVATE, FOOT DOWN) lost on
// the cable at a section's end, after its cut (the jog and the next section's start), at the
// run's first start, at a resume's start or at a single stitch on the bobbin screen, heads 7,
// 16 and 22 on the link's timing: the head never runs over a standing carriage for over 0.5 s
// (its start counted past the model's own wait), nothing is sewn along a jog, and after Resume
// every stitch is sewn once.
TEST_F(LostFrame, AHeadFrameLostAnywhereLeavesNoHeadRunningInPlaceAndNoStitchUnsewn) {
  constexpr std::int64_t kWithinMs = 500;
  constexpr long long kSeamEndSlack = 3;
  struct Kind {
    const char* name;
    const char* lost;
    bool answerLost;
    std::vector<int> heads;
  };
  const Kind kinds[] = {
      {"SEW OFF", "SEW0", false, {7, 16, 22}},
      {"SEW ON", "SEW1", false, {7, 16, 22}},
      {"PK ENTER", "^HS~{*42}", false, {16}},
      {"PK GO", "^HG", false, {16}},
      {"QUERY", "^QY", false, {22}},
      {"the QUERY's answer", "^QY", true, {22}},
      {"ACTIVATE", "^BF9", false, {22}},
      {"FOOT DOWN", "^BF0", false, {22}},
  };
  struct Where {
    const char* name;
    Step step;
    std::vector<int> heads;
  };
  const Where steps[] = {
      {"at section 1's end", Step::trim, {7, 16, 22}},
      {"after section 1's cut", Step::afterTheCut, {7, 16, 22}},
      {"at the first start", Step::firstStart, {7, 16, 22}},
      {"at a resume's start", Step::resumeStart, {7, 16, 22}},
      {"at a single stitch on the bobbin screen", Step::singleStitch, {7}},
  };
  for (const Where& where : steps) {
    for (const Kind& kind : kinds) {
      for (const int model : kind.heads) {
        if (std::find(where.heads.begin(), where.heads.end(), model) == where.heads.end()) {
          continue;
        }
        const std::string what =
            std::string(kind.name) + " lost " + where.name + ", head " + std::to_string(model);
        SCOPED_TRACE(what);
        std::uint64_t seed = 1;
        for (const char c : what) seed = seed * 31 + static_cast<unsigned char>(c);
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, kSectionStitches)));
        machine->setLinkTiming(SimLinkTiming::realistic(seed));
        timeline = recordTimeline(machine->motor());
        keyAt = standstillMs = -1;
        const bool firstStartWaits = headStartDelayPending != 0;
        const Row row{what.c_str(), where.step, kind.lost, kind.answerLost};
        ASSERT_NO_FATAL_FAILURE(runTheStep(row));
        ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
        const std::int64_t headOverStandingMs =
            longestHeadOverAStandingCarriageFromItsStart(*timeline, model, firstStartWaits);
        std::printf("[ lost     ] %s: head over a standing carriage %lld ms at most\n",
                    what.c_str(), static_cast<long long>(headOverStandingMs));
        const SimFaults& faults = machine->motor().faults();
        EXPECT_TRUE(faults.loseFrameWith.empty() && faults.loseAnswerTo.empty())
            << "no such frame was sent";
        EXPECT_LE(headOverStandingMs, kWithinMs);
        expectEveryStitchOnceInPieces(kSeamEndSlack);
        EXPECT_FALSE(machine->motor().headRunning());
        machine->motor().setTimeline(nullptr);
        nextCase();
      }
    }
  }
}

// A stop key in a seam whose SEW OFF frame (the one its first question rides in) the board
// refuses as damaged, the refusal read as that frame's write ends, and the SEW OFF sent again
// for it lost on the cable, heads 7 and 16 (which answer nothing about the head): one more SEW
// OFF goes, so that the head is off over the standing carriage within the head's bound, and
// the resume sews every stitch once. (Answers readable as the board sends them: on the link's
// timing the refusal comes after the write, and the reply reader sends SEW OFF again too.)
TEST_F(LostFrame, ASewOffRefusedAndTheOneSentAgainLostStillSwitchesTheHeadOff) {
  constexpr std::int64_t kWithinMs = 500;
  for (const int model : {7, 16}) {
    SCOPED_TRACE("head " + std::to_string(model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, kSectionStitches)));
    timeline = recordTimeline(machine->motor());
    keyAt = standstillMs = -1;
    SimFaults& faults = machine->motor().faults();
    faults.refuseFrame = "SEW0RM";
    // The refused frame holds SEW0 too: the one lost is the next.
    faults.loseFrameAfter = 1;
    ASSERT_NO_FATAL_FAILURE(
        runTheStep(Row{"SEW OFF refused, the next lost", Step::seamStop, "SEW0"}));
    EXPECT_TRUE(faults.refuseFrame.empty()) << "the stop's SEW OFF was not refused";
    EXPECT_TRUE(faults.loseFrameWith.empty()) << "no SEW OFF was sent again";
    ASSERT_EQ(currentScreen, kStoppedScreen) << machine->display().screen().footer;
    EXPECT_FALSE(machine->motor().headRunning());
    EXPECT_LE(longestHeadOverAStandingCarriage(*timeline), kWithinMs);
    ASSERT_NO_FATAL_FAILURE(resumeFromTheStop());
    expectEveryStitchOnceInPieces(3);
    startAfresh();
  }
}

}  // namespace
}  // namespace farnolia
