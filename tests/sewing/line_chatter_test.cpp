// Runs with a board's line chattering (a noise byte every few hundred microseconds for
// seconds), the boards' chips read as the USB backend's reader reads them through libftdi1:
// whatever a line brings, no call on a device waits behind a read held open, so the moves and
// a stop's STOP keep going out.

#include "whole_run_fixture.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace farnolia {
namespace {

class LineChatter : public WholeRun {
 protected:
  static constexpr std::int64_t kChatterMs = 3000;
  static constexpr std::size_t kChatterOnceSewn = 20;

  // Runs `run` for heads 16 and 22 and a noise byte every 300 and 900 us, each time on a fresh
  // machine ready at the first stitch, both boards on the link's timing and read as the USB
  // backend reads them, the motor board's timeline recorded.
  void forEachHeadAndPace(const std::function<void(int model, std::int64_t everyUs,
                                                   const std::string& what)>& run) {
    for (const int model : {16, 22}) {
      for (const std::int64_t everyUs : {300, 900}) {
        const std::string what =
            "head " + std::to_string(model) + ", a byte every " + std::to_string(everyUs) + " us";
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 120)));
        SimLinkTiming timing = SimLinkTiming::realistic(static_cast<std::uint64_t>(model));
        timing.timedByReader = true;
        machine->setLinkTiming(timing);
        timeline = recordTimeline(machine->motor());
        run(model, everyUs, what);
        chatterTimer.setEnabled(false);
        machine->motor().setTimeline(nullptr);
        nextCase();
      }
    }
  }

  // Chatter on `board`'s line for kChatterMs once kChatterOnceSewn stitches are in the sewn path
  // (looked at every millisecond while the run that the caller starts next goes on); `then`
  // runs as it begins.
  void chatterOnceSewn(SimBoard& board, std::int64_t everyUs,
                       const std::function<void()>& then = {}) {
    chatterTimer.setInterval(1);
    chatterTimer.onTick([this, &board, everyUs, then] {
      if (sewnCount() < kChatterOnceSewn) return;
      chatterTimer.setEnabled(false);
      board.faults().lineChatter = {tickCount(), kChatterMs, everyUs,
                                    static_cast<std::uint64_t>(everyUs)};
      if (then) then();
    });
    chatterTimer.setEnabled(true);
  }

  Timer chatterTimer;
  std::shared_ptr<MotorTimeline> timeline;
};

// The display's line chattering for 3 s mid-seam, a noise byte every 300 or 900 us, heads 16
// and 22: the key poll's calls on the display never wait behind its read, so the moves keep
// going to the motor board: the head never runs over a standing carriage for over 0.5 s; and no
// key is made of the noise, so the run goes on to its end with every stitch sewn once.
TEST_F(LineChatter, TheDisplaysLineChatteringMidSeamNeverStandsTheCarriageUnderTheHead) {
  static constexpr std::int64_t kWithinMs = 500;
  forEachHeadAndPace([this](int model, std::int64_t everyUs, const std::string& what) {
    const bool firstStartWaits = headStartDelayPending != 0;
    bool began = false;
    chatterOnceSewn(machine->display(), everyUs, [&began] { began = true; });
    press(8);
    runUntilScreenLeaves(kSewingScreen);
    ASSERT_TRUE(began) << "the chatter never began";
    const std::int64_t headOverStandingMs =
        longestHeadOverAStandingCarriageFromItsStart(*timeline, model, firstStartWaits);
    std::printf("[ chatter  ] display, %s: head over a standing carriage %lld ms at most, "
                "%zu stitches sewn\n",
                what.c_str(), static_cast<long long>(headOverStandingMs), sewnCount());
    EXPECT_LE(headOverStandingMs, kWithinMs);
    EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
    expectEveryStitchOnce();
  });
}

// The motor board's line chattering mid-seam, a noise byte every 300 or 900 us, heads 16 and
// 22, and the stop key pressed 200 ms into it (its bytes sent by the board then, whatever the
// program's thread is doing): the STOP reaches the motor board within 0.5 s of the press,
// though every call on the motor board goes to its chip between two of the reader's reads.
TEST_F(LineChatter, TheMotorsLineChatteringHoldsNoStopBack) {
  static constexpr std::int64_t kKeyIntoItMs = 200;
  static constexpr std::int64_t kStopWithinMs = 500;
  forEachHeadAndPace([this](int, std::int64_t everyUs, const std::string& what) {
    std::int64_t keyAt = -1;
    chatterOnceSewn(machine->motor(), everyUs, [this, &keyAt] {
      SimFaults& display = machine->display().faults();
      display.sendDelayMs = kKeyIntoItMs;
      machine->display().pressKey(3);
      display.sendDelayMs = 0;
      keyAt = machine->display().lastSent().first;
    });
    press(8);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    ASSERT_GE(keyAt, 0) << "the stop key was never pressed";
    std::int64_t stopAt = -1;
    for (const MotorTimeline::Frame& frame : timeline->frames()) {
      if (frame.at >= keyAt && frame.text.starts_with("ST")) {
        stopAt = frame.at;
        break;
      }
    }
    std::printf("[ chatter  ] motor, %s: STOP %lld ms after the key\n", what.c_str(),
                static_cast<long long>(stopAt < 0 ? -1 : stopAt - keyAt));
    ASSERT_GE(stopAt, 0) << "no STOP reached the board";
    EXPECT_LE(stopAt - keyAt, kStopWithinMs);
    EXPECT_FALSE(machine->motor().moving());
    EXPECT_FALSE(machine->motor().headRunning());
  });
}

}  // namespace
}  // namespace farnolia
