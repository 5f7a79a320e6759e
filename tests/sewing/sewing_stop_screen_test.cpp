// The stopped screen after the stop key, on the link's own timing: how soon the display board
// shows it whole, at moments all through a run, and that the run still resumes from where the
// carriage stood.

#include "whole_run_fixture.h"

#include "sim/motor_timeline.h"
#include "support/sewn_piece.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace farnolia {
namespace {

// What the display shows: its rows of text and the backlight.
std::string visible(const SimScreen& screen) {
  std::string text = std::string("backlight ") + backlightName(screen.backlight) + "\n";
  for (const std::string& row : screen.rows) text += row + "\n";
  return text;
}

class StopScreenOnTheLink : public WholeRun {
 protected:
  // What the boards did from the stop key on, looked at every millisecond.
  struct AfterTheKey {
    bool pressed = false;
    std::int64_t firstChangeMs = -1;  // to the first change of the display
    std::int64_t wholeMs = -1;        // to the screen it shows at the end, whole and for good
    // Each command the boards took, with the ms since the key it was taken by and, for the
    // display board, its frame's bytes.
    struct Step {
      std::int64_t ms;
      std::string board, command;
      std::size_t bytes;
    };
    std::vector<Step> steps;
  };

  // Presses the stop key once `moment` holds while `run` runs (started by a key of the display
  // board, as the program starts it), and follows the display until 3 s after the run.
  AfterTheKey stopAt(const std::function<bool()>& moment, const std::function<void()>& run) {
    AfterTheKey after;
    std::int64_t keyAt = 0;
    std::string shown;
    std::size_t displaySeen = 0, motorSeen = 0;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimDisplayBoard& display = machine->display();
      if (!after.pressed) {
        if (!moment()) return;
        after.pressed = true;
        keyAt = tickCount();
        display.advance();
        shown = visible(display.screen());
        displaySeen = display.commandLog().size();
        motorSeen = machine->motor().commandLog().size();
        display.pressKey(3);
        return;
      }
      display.advance();
      const std::int64_t ms = tickCount() - keyAt;
      for (; displaySeen < display.commandLog().size(); ++displaySeen) {
        const std::size_t frame = display.frameLog().size() - display.commandLog().size() +
                                  displaySeen;
        after.steps.push_back({ms, "display", display.commandLog()[displaySeen],
                               display.frameLog()[frame].size()});
      }
      const std::vector<std::string>& motorLog = machine->motor().commandLog();
      for (; motorSeen < motorLog.size(); ++motorSeen) {
        if (motorLog[motorSeen].rfind("MOVE", 0) == 0) continue;
        after.steps.push_back({ms, "motor", motorLog[motorSeen], 0});
      }
      const std::string now = visible(display.screen());
      if (now == shown) return;
      shown = now;
      if (after.firstChangeMs < 0) after.firstChangeMs = ms;
      after.wholeMs = ms;
    });
    look.setEnabled(true);
    run();
    runFor(3000);
    look.setEnabled(false);
    return after;
  }

  static void report(const std::string& what, const AfterTheKey& after) {
    std::printf("[ stop     ] %s: display changes %lld ms after the key, shows the stopped "
                "screen whole %lld ms after it\n",
                what.c_str(), static_cast<long long>(after.firstChangeMs),
                static_cast<long long>(after.wholeMs));
    for (const AfterTheKey::Step& step : after.steps) {
      if (step.ms > after.wholeMs + 1500) break;
      std::printf("[          ]   %5lld ms %-7s %s%s\n", static_cast<long long>(step.ms),
                  step.board.c_str(), step.command.c_str(),
                  step.bytes == 0 ? "" : (" (" + std::to_string(step.bytes) + " bytes)").c_str());
    }
  }

  // Whether the motor board has taken a CUT THREAD since cutsLookedAt was last reset.
  bool cutTaken() {
    const std::vector<std::string>& log = machine->motor().commandLog();
    for (; !cut && cutsLookedAt < log.size(); ++cutsLookedAt) {
      cut = log[cutsLookedAt].rfind("CUT", 0) == 0;
    }
    return cut;
  }
  std::size_t cutsLookedAt = 0;
  bool cut = false;

  // The run started as the operator starts it: key 8 of the at-start screen.
  void startByKey() {
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilScreenLeaves(kSewingScreen);
  }
};

// The stop key at moments all through a run at about 2.4 in/s, with END and START tie-offs
// and a cut at every trim, heads 7 (a pause after its SEW OFF), 16 (none) and 22 (asked which
// fault stopped it), on the link's timing. Once the STOP and SEW OFF frames are out, the
// stopped screen's backlight and title go out, under a footer saying that the machine stops,
// before any wait for the carriage or the head: the operator sees the stop taken. Its keys
// (Resume, Cut Thread ...) come with its own footer once the stop's work is done, after its
// last word to the motor board, and stand whole 8 frames of 51 ms (the pause after every
// display frame) later. The footer comes within 300 ms of the key,
// the head's pause after SEW OFF at a trim included; later at the jump to the next section (the
// jog's own STOP and the two readings that see the carriage stand, then the run's STOP and SEW
// OFF). A key during the cut is answered within 300 ms too, by a footer saying the stop comes
// after it (the cutter runs its course with the sewing screen shown), and the stopped screen
// follows once the cut is done. A resume from the stopped screen sews every stitch.
TEST_F(StopScreenOnTheLink, TheStoppedScreenFollowsTheHaltFooterFirstAndItsKeysOnceTheStopIsDone) {
  struct Case {
    const char* what;
    // Given the stitches sewn when the run was resumed, if it was.
    std::function<bool(std::optional<std::size_t>)> moment;
    bool stopAndResumeFirst;
    std::int64_t footerWithinMs;
    // The footer that says the stop was heard before the stopped screen can come (the cut runs
    // its course first); nullptr: none.
    const char* heardFooter = nullptr;
  };
  const auto inRow = [this](int row) {
    return std::abs(machine->motor().positionInches()[1] - rowY(row)) < 0.01;
  };
  // The sewn path begins with stitch 1's START tie-off (2 passes), then the section's 80
  // stitches, then its END tie-off (2 passes).
  const Case cases[] = {
      {"mid-stitch", [this](auto) { return sewnCount() >= 20; }, false, 300},
      {"in a section's END tie-off",
       [this, inRow](auto) {
         return sewnCount() >= 83 && inRow(0) && machine->motor().headRunning();
       },
       false, 300},
      {"as the head stops at a trim",
       [this, inRow](auto) {
         return sewnCount() >= 84 && inRow(0) && !machine->motor().headRunning() && !cutTaken();
       },
       false, 300},
      {"during the cut at a trim", [this](auto) { return cutTaken(); }, false, 300,
       kStoppingAfterTheCutFooter},
      {"at the jump to the next section",
       [this, inRow](auto) {
         return sewnCount() >= 84 && machine->motor().moving() && !inRow(0) && !inRow(1);
       },
       false, 550},
      {"in the next section's START tie-off",
       [this, inRow](auto) {
         return inRow(1) && machine->motor().headRunning() && machine->motor().moving();
       },
       false, 300},
      {"in the resume ramp",
       [this](std::optional<std::size_t> sewnAtResume) {
         return sewnAtResume && sewnCount() >= *sewnAtResume + 6;
       },
       true, 300},
  };
  for (int model : {7, 16, 22}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", head " + std::to_string(model);
      SCOPED_TRACE(what);
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(3, 80, 100, 14)));
      SewParameters.tieOffs = 2;
      cutsLookedAt = 0;
      cut = false;
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
      std::optional<std::size_t> sewnAtResume;
      const AfterTheKey after = stopAt([&] { return c.moment(sewnAtResume); }, [&] {
        if (c.stopAndResumeFirst) {
          stopOnceSewn(20);
          startByKey();
          ASSERT_EQ(currentScreen, kStoppedScreen);
          sewnAtResume = sewnCount();
          press(7);
          runUntilScreenLeaves(kSewingScreen);
        } else {
          startByKey();
        }
      });
      report(what, after);
      ASSERT_TRUE(after.pressed);
      ASSERT_EQ(currentScreen, kStoppedScreen);
      // What the display shows at the end is the whole stopped screen, as drawn afresh.
      const std::string shown = visible(machine->display().screen());
      loadktScreen(kStoppedScreen);
      runFor(1000);
      EXPECT_EQ(shown, visible(machine->display().screen()));
      const auto isDisplay = [](const auto& step) { return step.board == "display"; };
      auto firstFrame = std::find_if(after.steps.begin(), after.steps.end(), isDisplay);
      ASSERT_NE(firstFrame, after.steps.end());
      if (c.heardFooter != nullptr) {
        EXPECT_EQ(firstFrame->command.rfind("FOOTER TEXT " + std::string(c.heardFooter), 0), 0u)
            << firstFrame->command;
        firstFrame = std::find_if(std::next(firstFrame), after.steps.end(), isDisplay);
        ASSERT_NE(firstFrame, after.steps.end());
      }
      // Over a carriage that stands already (as the head stops at a trim), head 22's stopped
      // screen comes at once, saying that its head is checked.
      const auto footerIs = [&firstFrame](const char* footer) {
        return firstFrame->command.rfind("FOOTER TEXT " + std::string(footer), 0) == 0;
      };
      EXPECT_TRUE(footerIs(kStoppingFooter) || (model == 22 && footerIs(kCheckingTheHeadFooter)))
          << firstFrame->command;
      EXPECT_LE(after.firstChangeMs, c.footerWithinMs);
      const auto firstKey = std::find_if(after.steps.begin(), after.steps.end(), [](const auto& step) {
        return step.command.rfind("HEADER KEY", 0) == 0;
      });
      ASSERT_NE(firstKey, after.steps.end());
      // Backlight and title the display's next frames after the footer, before the keys, once
      // the readings after the STOP find the carriage standing (two readings, and SEW OFF again
      // to a head that answers nothing).
      auto backlight = std::find_if(std::next(firstFrame), after.steps.end(), isDisplay);
      ASSERT_NE(backlight, after.steps.end());
      // Head 22's stopped screen says, its first line over the standing carriage, that the head
      // is checked.
      if (backlight->command.rfind("FOOTER TEXT " + std::string(kCheckingTheHeadFooter), 0) == 0) {
        backlight = std::find_if(std::next(backlight), after.steps.end(), isDisplay);
        ASSERT_NE(backlight, after.steps.end());
      }
      const auto title = std::find_if(std::next(backlight), after.steps.end(), isDisplay);
      ASSERT_NE(title, after.steps.end());
      EXPECT_EQ(backlight->command.rfind("BACKLIGHT", 0), 0u) << backlight->command;
      EXPECT_EQ(title->command.rfind("HEADER TEXT", 0), 0u) << title->command;
      EXPECT_TRUE(title < firstKey && title->ms - firstFrame->ms <= 450)
          << "the title came " << title->ms - firstFrame->ms << " ms after the footer";
      // Head 22's keys come as its head's check begins (needle up, its status), over the
      // standing carriage: nothing more moves, stops or sews it.
      const auto stillAtWork = [&after, model](const auto& step) {
        const bool checking = model == 22 && step.command.rfind("STOP", 0) != 0 &&
                              step.command.rfind("MOVE", 0) != 0 &&
                              step.command.rfind("SEW", 0) != 0;
        return step.board == "motor" && step.ms <= after.wholeMs && !checking;
      };
      EXPECT_TRUE(std::none_of(firstKey, after.steps.end(), stillAtWork))
          << "the board was still at work after the keys were drawn";
      // The keys come in a row. (Within the burst's gap of the key, the footer then says that a
      // press still counts as the stop, and the screen's own comes once the gap is over.)
      const auto lastKey = std::find_if(after.steps.rbegin(), after.steps.rend(), [](const auto& step) {
        return step.command.rfind("HEADER KEY", 0) == 0;
      });
      EXPECT_LE(lastKey->ms - firstKey->ms, 8 * 52);
      EXPECT_FALSE(machine->motor().headRunning());
      resumeToTheEnd();
      expectOnlyTableStitches();
      nextCase();
    }
  }
}

// A quilter who presses again while the stop goes on (the sewing screen still shown, the
// stopped screen's title shown but its keys still the sewing screen's Stop keys while the
// carriage is read, some 1.5 s; for head 22 presses within the stop's burst through its
// head's check too) means the stop: the key may lie where the stopped screen has Resume or Cut
// Thread, but the run stays stopped, the head off and the carriage where it stood, nothing is
// cut, and the run resumes from there as before.
TEST_F(StopScreenOnTheLink, AKeyPressedAgainWhileTheStopGoesOnOnlyStops) {
  struct Press {
    int key;
    std::int64_t afterMs;
  };
  struct Case {
    int model;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {16, {{7, 100}}},          {16, {{7, 400}}}, {16, {{8, 700}}}, {22, {{7, 100}}},
      {22, {{2, 400}}},          {22, {{7, 700}}}, {7, {{7, 600}}},
      {22, {{7, 200}, {7, 350}, {8, 850}}}, {22, {{7, 400}, {8, 1200}}},
  };
  for (const Case& c : cases) {
    std::string what = "head " + std::to_string(c.model) + ", keys";
    for (const Press& p : c.presses) {
      what += " " + std::to_string(p.key) + " at " + std::to_string(p.afterMs) + " ms";
    }
    SCOPED_TRACE(what + " after the stop key");
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(3, 80, 100, 14)));
    SewParameters.tieOffs = 2;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    std::int64_t stopKeyAt = -1;
    std::size_t motorSeen = 0;
    std::size_t pressed = 0;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      if (stopKeyAt < 0) {
        if (sewnCount() < 20) return;
        stopKeyAt = tickCount();
        machine->display().pressKey(3);
        return;
      }
      if (tickCount() - stopKeyAt < c.presses[pressed].afterMs) return;
      if (pressed == 0) motorSeen = machine->motor().commandLog().size();
      if (machine->display().pressKey(c.presses[pressed].key)) ++pressed;
      if (pressed == c.presses.size()) stopTimer.setEnabled(false);
    });
    stopTimer.setEnabled(true);
    startByKey();
    runFor(5000);
    ASSERT_EQ(pressed, c.presses.size());
    EXPECT_EQ(currentScreen, kStoppedScreen);
    EXPECT_FALSE(machine->motor().headRunning());
    const std::vector<std::string>& log = machine->motor().commandLog();
    for (std::size_t n = motorSeen; n < log.size(); ++n) {
      EXPECT_TRUE(log[n].rfind("MOVE", 0) != 0 && log[n].rfind("CUT", 0) != 0 &&
                  log[n].rfind("SEW ON", 0) != 0)
          << log[n];
    }
    resumeToTheEnd();
    expectOnlyTableStitches();
    nextCase();
  }
}


// A key of the stopped screen pressed at moments after the stop key, while the stop is made
// (the head's pause, its diagnosis for head 22, the carriage read) or once its keys stand: the
// operator sees it taken within 300 ms of its reading (or of the reading due then), the
// footer turning while the stop goes on, else the key acting.
TEST_F(StopScreenOnTheLink, AKeyOfTheStoppedScreenIsAnsweredWithin300MsOfItsReading) {
  constexpr std::int64_t kPollMs = 250;
  struct Case {
    int model;
    int key;
    std::int64_t afterMs;
  };
  const Case cases[] = {
      {16, 7, 300}, {16, 5, 500}, {16, 2, 700}, {16, 7, 1000},
      {22, 7, 300}, {22, 5, 700}, {22, 2, 1100}, {22, 8, 1500}, {22, 7, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", key " + std::to_string(c.key) + " " +
                 std::to_string(c.afterMs) + " ms after the stop key");
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(3, 80, 100, 14)));
    SewParameters.tieOffs = 2;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    SimDisplayBoard& display = machine->display();
    std::int64_t stopKeyAt = -1, pressedAt = -1, readAt = -1, answeredAt = -1;
    std::size_t waitingAfterThePress = 0;
    std::string shown;
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      display.advance();
      if (stopKeyAt < 0) {
        if (sewnCount() < 20) return;
        stopKeyAt = tickCount();
        display.pressKey(3);
        return;
      }
      if (pressedAt < 0) {
        if (tickCount() - stopKeyAt < c.afterMs || currentScreen != kStoppedScreen) return;
        shown = visible(display.screen());
        if (!display.pressKey(c.key)) return;
        pressedAt = tickCount();
        waitingAfterThePress = display.bytesWaiting();
        return;
      }
      if (readAt < 0 && display.bytesWaiting() < waitingAfterThePress) readAt = tickCount();
      if (visible(display.screen()) != shown || machine->motor().moving()) {
        answeredAt = tickCount();
        stopTimer.setEnabled(false);
      }
    });
    stopTimer.setEnabled(true);
    startByKey();
    runFor(5000);
    stopTimer.setEnabled(false);
    ASSERT_GE(pressedAt, 0);
    const std::int64_t from = readAt >= 0 ? readAt : pressedAt + kPollMs;
    EXPECT_GE(answeredAt, 0) << "never answered";
    EXPECT_LE(answeredAt - from, 300) << "pressed " << pressedAt - stopKeyAt
                                       << " ms after the stop key, read "
                                       << (readAt >= 0 ? readAt - pressedAt : -1)
                                       << " ms after it";
    nextCase();
  }
}

// Whether a label of the display's keys reads `label` (its two lines joined by a blank).
bool keyReads(const SimScreen& screen, int key, const std::string& label) {
  const SimKeyLabel& shown = screen.keys[static_cast<std::size_t>(key - 1)];
  std::string text = shown.lines[0] + " " + shown.lines[1];
  text.erase(text.find_last_not_of(' ') + 1);
  std::string words;
  for (char c : text) {
    if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
  }
  return shown.enabled && words == label;
}

class SectionEndOnTheLink : public StopScreenOnTheLink {
 protected:
  // Mid-way along pass `pass` of an END tie-off along a row, between backX and endX: the
  // section's last stitch (sewn as `lastSewn`) and pass - 1 passes after it sewn.
  bool midWayAlongThePass(const std::string& lastSewn, int pass, std::int64_t backX,
                          std::int64_t endX) {
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    const auto at = std::find(sewn.begin(), sewn.end(), lastSewn);
    if (at == sewn.end() || sewn.end() - at != pass || !machine->motor().moving()) return false;
    const std::int64_t x = machine->motor().motorCounters()[0];
    return x > backX + 30 && x < endX - 30;
  }
  // Whether a sewn segment lies along row `row` of sectionsPattern.
  static bool onRow(const std::string& line, int row) {
    const std::optional<SewnPiece> piece = sewnPiece(line);
    const long long y = 1000 + 300 * row;
    return piece && piece->y1 == y && piece->y2 == y;
  }
  // What the head sewed from entry `from` of the sewn log on along the row at `y` (both ends
  // within `off` counts of it): its length in counts, and its first piece.
  struct SewnAlong {
    std::int64_t counts = 0;
    std::string first;
  };
  SewnAlong sewnAlongTheRowSince(std::size_t from, std::int64_t y, std::int64_t off) {
    SewnAlong along;
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    for (std::size_t n = from; n < sewn.size(); ++n) {
      const std::optional<SewnPiece> piece = sewnPiece(sewn[n]);
      if (!piece || std::abs(piece->y1 - y) > off || std::abs(piece->y2 - y) > off) continue;
      if (along.first.empty()) along.first = sewn[n];
      along.counts += std::abs(piece->x2 - piece->x1);
    }
    return along;
  }
  // The resume began where the stop left the carriage, at (x, y).
  static void expectSewnOnFrom(const SewnAlong& along, std::int64_t x, std::int64_t y) {
    EXPECT_EQ(along.first.rfind("sew " + std::to_string(x) + "," + std::to_string(y) + " -> ", 0),
              0u)
        << along.first;
  }
};

// A stop once a section's END tie-off is sewn and the head is off (the 8-series head's and
// head 7's wait before the automatic cut, head 16's wait after the trim, the cut itself, and
// the pattern's end with two and three passes), on the link's timing: Resume sews nothing more
// along the finished section and goes on with what is left of it (the cut, when not made, the
// jump to the next section, the done screen). Every place is cut once, and whenever the machine
// moves or cuts after the key, the panel shows the run, not the stopped screen.
TEST_F(SectionEndOnTheLink, AStopAfterTheEndTieOffLeavesOnlyWhatIsLeftOfTheEnd) {
  struct Case {
    const char* what;
    int model;
    int passes;
    int row;   // the section whose end the stop comes at
    bool duringTheCut;
  };
  const Case cases[] = {
      {"before the automatic cut", 7, 2, 0, false},
      {"in the head's wait after the trim", 16, 2, 0, false},
      {"before the automatic cut", 22, 3, 1, false},
      {"during the cut", 22, 2, 0, true},
      {"at the pattern's end", 7, 2, 2, false},
      {"at the pattern's end", 16, 3, 2, false},
      {"during the pattern's last cut", 22, 3, 2, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.what) + ", head " + std::to_string(c.model) + ", " +
                             std::to_string(c.passes) + " passes";
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(3, 80, 100, 14)));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    const std::size_t cutsBefore = static_cast<std::size_t>(c.row);
    // The section's last stitch sewn, its tie-off made and the head off (or its cut begun).
    const auto atTheEnd = [&] {
      const std::size_t cuts = cutsMade().size();
      if (c.duringTheCut) return cuts == cutsBefore + 1;
      const std::vector<std::string>& sewn = machine->motor().sewnLog();
      return cuts == cutsBefore && !machine->motor().headRunning() && !sewn.empty() &&
             onRow(sewn.back(), c.row) && sewnCount() >= 80u * static_cast<unsigned>(c.row + 1);
    };
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce(atTheEnd));
    const std::size_t sewnAtTheStop = machine->motor().sewnLog().size();
    // From Resume on: the screen whenever the board moves the carriage or takes a cut.
    int stoppedScreenWhileActing = 0;
    std::size_t cutsSeen = cutsMade().size();
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      const std::size_t cuts = cutsMade().size();
      const bool acting = machine->motor().moving() || cuts != cutsSeen;
      cutsSeen = cuts;
      if (acting && currentScreen == kStoppedScreen) ++stoppedScreenWhileActing;
    });
    look.setEnabled(true);
    press(7);
    sewOnUntilDone();
    look.setEnabled(false);
    EXPECT_EQ(stoppedScreenWhileActing, 0);
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    for (std::size_t n = sewnAtTheStop; n < sewn.size(); ++n) {
      EXPECT_FALSE(onRow(sewn[n], c.row)) << "the finished section sewn again: " << sewn[n];
    }
    expectEachPlaceCutOnce(3u);
    expectOnlyTableStitches();
    nextCase();
  }
}

// After the pattern is done, the stopped screen reached through the done options (keys 5, 4)
// and Resume: the pattern's end is finished, so nothing is sewn or cut again and the run comes
// back to PATTERN DONE.
TEST_F(SectionEndOnTheLink, ResumeAfterThePatternIsDoneSewsAndCutsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(readyToSew(22, sectionsPattern(2, 30, 100, 14)));
  SewParameters.tieOffs = 3;
  machine->setLinkTiming(SimLinkTiming::realistic(22));
  startByKey();
  sewOnUntilDone();
  runFor(3000);
  const std::size_t sewnAtTheEnd = machine->motor().sewnLog().size();
  ASSERT_EQ(cutsMade().size(), 2u);
  press(5);
  press(4);
  ASSERT_EQ(currentScreen, kStoppedScreen);
  press(7);
  runUntilScreenLeaves(kSewingScreen);
  runFor(3000);
  EXPECT_EQ(currentScreen, kDoneScreen);
  EXPECT_EQ(machine->motor().sewnLog().size(), sewnAtTheEnd);
  EXPECT_EQ(cutsMade().size(), 2u);
}

// A stop while the END tie-off's passes are sewn after a section's short last stitch (40
// counts: the passes go back along the stitch before, 140 counts), on the link's timing, at the
// trim and at the pattern's end, on passes 1 to 3, once with Motors Off and a push by hand
// before Resume, once with the short stitch ending 6 counts off the row (the passes then lie
// off both stitches by more than the board's rounding, and the stop is no fault), once with the
// first Resume stopped by a refused frame before the carriage moved: Resume sews
// the rest of the pass the carriage stood on and the passes after it, from where the stop left
// the carriage, and nothing more along the section; the run goes on to its end, every place
// cut once.
TEST_F(SectionEndOnTheLink, AStopInTheEndTieOffSewsOnlyTheRestOfItsPasses) {
  struct Case {
    int model;
    int passes;
    int row;   // the section whose end the stop comes at (row 1: the pattern's end)
    int pass;  // the pass the stop comes in
    bool pushed;
    std::int32_t off;    // how far off the row the short stitch ends
    bool refusedFirst;   // the first Resume's first frame of moves refused
  };
  const Case cases[] = {{16, 1, 0, 1, false, 0, false},
                        {22, 3, 0, 2, false, 6, false},
                        {7, 2, 1, 1, false, 0, false},
                        {16, 3, 1, 3, true, 0, false},
                        {16, 1, 0, 1, false, 0, true}};
  constexpr std::int32_t kShort = 40, kLength = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes, row " + std::to_string(c.row) + ", pass " + std::to_string(c.pass) +
                 (c.pushed ? ", pushed" : "") + (c.off != 0 ? ", off the row" : "") +
                 (c.refusedFirst ? ", a frame refused first" : ""));
    std::vector<TestStitch> rows = sectionsPattern(2, 20, kLength, 14);
    for (std::size_t end : {std::size_t{19}, std::size_t{39}}) {
      rows[end].x2 = rows[end].x1 + kShort;
      rows[end].y2 = rows[end].y1 + c.off;
    }
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, rows));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    const TestStitch& last = rows[static_cast<std::size_t>(20 * c.row + 19)];
    const std::int64_t endX = last.x2, backX = last.x1 - kLength, y = last.y1;
    const std::string lastSewn = "sew " + std::to_string(last.x1) + "," + std::to_string(y) +
                                 " -> " + std::to_string(endX) + "," + std::to_string(last.y2);
    ASSERT_NO_FATAL_FAILURE(
        sewAndStopOnce([&] { return midWayAlongThePass(lastSewn, c.pass, backX, endX); }));
    EXPECT_EQ(machine->display().screen().footer.find("CARRIAGE OFF PATH"), std::string::npos);
    const std::size_t sewnAtTheStop = machine->motor().sewnLog().size();
    const std::int64_t stopX = machine->motor().motorCounters()[0];
    const std::int64_t stopY = machine->motor().motorCounters()[1];
    if (c.pushed) {
      disableMotors();
      push(0.3, 0.2);
    }
    if (c.refusedFirst) {
      machine->motor().faults().refuseMovesFrame = 1;
      press(7);
      runUntilScreenLeaves(kSewingScreen);
      ASSERT_EQ(currentScreen, kStoppedScreen);
    }
    press(7);
    sewOnUntilDone();
    // What is left: the rest of the pass from the stop, and the passes after it.
    const std::int64_t passEnd = c.pass % 2 != 0 ? backX : endX;
    const std::int64_t left = std::abs(passEnd - stopX) + (c.passes - c.pass) * (endX - backX);
    const SewnAlong along = sewnAlongTheRowSince(sewnAtTheStop, y, c.off);
    EXPECT_EQ(along.counts, left) << "first sewn after the stop: " << along.first;
    expectSewnOnFrom(along, stopX, stopY);
    expectEachPlaceCutOnce(2u);
    nextCase();
  }
}

// A stop in each pass of a 3- and a 5-pass END tie-off, heads 7, 16 and 22 on the link's
// timing: every pass runs along one line, so where the carriage stands lies on each of them.
// The key comes as the pass begins (the carriage near where the pass before turned) or mid-way
// along it, at the end of a section of 20 stitches of 175 counts (some 290 ms a pass), and of
// a section of two stitches, 143 and 29 counts: the passes go back along the first of them,
// over the section's START tie-off, and no reading has measured the carriage's pace since the
// run began. Resume sews every pass the stop left unfinished, with the head running, from where
// the stop left the carriage: the rest of the pass it stood on and every pass after it. Where
// the readings before the stop cannot tell that pass from the one before it (or from the
// stitch), the knot may come out one pass thicker, never thinner.
TEST_F(SectionEndOnTheLink, AStopInAnyPassOfTheEndTieOffLeavesNoPassUnsewn) {
  struct Case {
    int model;
    int passes;
    int pass;  // the pass the stop key comes in
    bool asItBegins;  // the key as the pass begins (else mid-way along it)
    bool twoStitches;  // the section of two stitches
  };
  // Every pass of both tie-offs after the section of two stitches; after the long stitch, the
  // key as each pass begins, head 16.
  std::vector<Case> cases;
  for (int model : {7, 16, 22}) {
    for (int passes : {3, 5}) {
      for (int pass = 1; pass <= passes; ++pass) {
        for (bool asItBegins : {true, false}) cases.push_back({model, passes, pass, asItBegins, true});
        if (model == 16) cases.push_back({model, passes, pass, true, false});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes, a stop " + (c.asItBegins ? "as pass " : "mid-way along pass ") +
                 std::to_string(c.pass) + (c.asItBegins ? " begins" : "") +
                 (c.twoStitches ? ", a section of two stitches" : ""));
    std::vector<TestStitch> rows;
    if (c.twoStitches) {
      rows = {{1000, 1000, 1143, 1000, 4, 4}, {1143, 1000, 1172, 1000, -4, -4}};
      const std::vector<TestStitch> next = sectionsPattern(2, 10, 175, 14);
      rows.insert(rows.end(), next.begin() + 10, next.end());
    } else {
      rows = sectionsPattern(2, 20, 175, 14);
    }
    const std::size_t lastOfSection = c.twoStitches ? 1 : 19;
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, rows));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    const TestStitch& last = rows[lastOfSection];
    const std::int64_t endX = last.x2, y = last.y1;
    const std::int64_t backX = rows[c.twoStitches ? 0 : lastOfSection].x1;
    const std::string lastSewn = "sew " + std::to_string(last.x1) + "," + std::to_string(y) +
                                 " -> " + std::to_string(endX) + "," + std::to_string(y);
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    // (The even passes may sew what the stitch sewed: the stitch is the first of them.)
    const auto lastStitchSewn = [&] { return std::find(sewn.begin(), sewn.end(), lastSewn); };
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] {
      if (!c.asItBegins) return midWayAlongThePass(lastSewn, c.pass, backX, endX);
      return lastStitchSewn() != sewn.end() && sewn.end() - lastStitchSewn() == c.pass;
    }));
    // The pass the carriage stood on: the board sewed the passes before it whole, and this one
    // up to where it stands.
    const std::size_t sewnAtTheStop = sewn.size();
    ASSERT_NE(lastStitchSewn(), sewn.end());
    const int stoodOn = static_cast<int>(sewn.end() - lastStitchSewn()) - 1;
    ASSERT_GE(stoodOn, 1);
    ASSERT_LE(stoodOn, c.passes);
    const std::int64_t stopX = machine->motor().motorCounters()[0];
    const std::int64_t stopY = machine->motor().motorCounters()[1];
    press(7);
    sewOnUntilDone();
    const std::int64_t pass = endX - backX;
    const std::int64_t passEnd = stoodOn % 2 != 0 ? backX : endX;
    const std::int64_t left = std::abs(passEnd - stopX) + (c.passes - stoodOn) * pass;
    const SewnAlong along = sewnAlongTheRowSince(sewnAtTheStop, y, 0);
    std::printf("[ knot     ] stood on pass %d of %d at %lld: %lld counts left, %lld sewn\n",
                stoodOn, c.passes, static_cast<long long>(stopX), static_cast<long long>(left),
                static_cast<long long>(along.counts));
    EXPECT_GE(along.counts, left) << "a pass left out; first sewn after the stop: " << along.first;
    EXPECT_LE(along.counts, left + pass) << "first sewn after the stop: " << along.first;
    expectSewnOnFrom(along, stopX, stopY);
    expectEachPlaceCutOnce(2u);
    nextCase();
  }
}

// A stop while the END tie-off's passes are sewn, then Cut Thread on the stopped screen (head
// 22, with its cutter; at the first section's end and at the pattern's end, on passes 1 to 3,
// with Resume and with Resume No Tie Off): the passes sewn before the cut went with the thread
// cut off, so the resume sews the whole tie-off with the new thread, every pass from the last
// stitch's end with the head running, and nothing else along the section. Each place is cut
// once: where the stop left the carriage, and at each section's end.
TEST_F(SectionEndOnTheLink, AThreadCutInTheEndTieOffGetsTheWholeKnotFromTheResume) {
  struct Case {
    int passes;
    int row;   // the section whose end the stop comes at (row 1: the pattern's end)
    int pass;  // the pass the stop comes in
    int resumeKey;
  };
  const Case cases[] = {{2, 0, 1, 7}, {3, 0, 2, 8}, {4, 1, 3, 8}, {2, 1, 2, 7}};
  constexpr int kModel = 22;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.passes) + " passes, row " + std::to_string(c.row) + ", pass " +
                 std::to_string(c.pass) + (c.resumeKey == 8 ? ", Resume No Tie Off" : ", Resume"));
    const std::vector<TestStitch> rows = sectionsPattern(2, 20, 100, 14);
    ASSERT_NO_FATAL_FAILURE(readyToSew(kModel, rows));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(SimLinkTiming::realistic(kModel));
    const TestStitch& last = rows[static_cast<std::size_t>(20 * c.row + 19)];
    const std::int64_t endX = last.x2, backX = last.x1, y = last.y1;
    const std::string lastSewn = "sew " + std::to_string(backX) + "," + std::to_string(y) +
                                 " -> " + std::to_string(endX) + "," + std::to_string(y);
    ASSERT_NO_FATAL_FAILURE(
        sewAndStopOnce([&] { return midWayAlongThePass(lastSewn, c.pass, backX, endX); }));
    const std::size_t cutsAtTheStop = cutsMade().size();
    press(2);
    runFor(8000);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_EQ(cutsMade().size(), cutsAtTheStop + 1) << "the operator's cut";
    const std::size_t sewnAtTheCut = machine->motor().sewnLog().size();
    press(c.resumeKey);
    sewOnUntilDone();
    std::vector<std::string> alongTheRow;
    const std::vector<std::string>& sewn = machine->motor().sewnLog();
    for (std::size_t n = sewnAtTheCut; n < sewn.size(); ++n) {
      if (onRow(sewn[n], c.row)) alongTheRow.push_back(sewn[n]);
    }
    std::vector<std::string> passes;
    const std::string back = "sew " + std::to_string(endX) + "," + std::to_string(y) + " -> " +
                             std::to_string(backX) + "," + std::to_string(y);
    for (int p = 0; p < c.passes; ++p) passes.push_back(p % 2 == 0 ? back : lastSewn);
    EXPECT_EQ(alongTheRow, passes);
    expectEachPlaceCutOnce(3u);
    nextCase();
  }
}

// The board refuses a frame as it ends, and its records come in order: a refusal read after the
// answer to a question asked once the section's last frame of moves was written is a later
// frame's. A question refused once the END tie-off's last pass is carried out (the wait asks
// again to see the carriage stand there) leaves the section finished: the run goes on, and
// nothing more is sewn along it. Answers lost there stop the run (the head may be sewing over
// a standing carriage), but the carriage found where every move ends leaves the section
// finished too. So does a status byte damaged on the cable as the last pass ends (read as every
// limit switch set), once the readings placed the carriage on that pass and the stop finds it
// at its end: no second knot. A refused frame of the section's last moves still stops the run
// with MOTOR LINK ERROR, and the resume makes the end with its tie-off.
TEST_F(SectionEndOnTheLink, ARefusalStopsTheSectionsEndOnlyWhenItMayBeOfItsMoves) {
  enum class Fault { questionRefused, answersLost, moveRefused, statusDamaged };
  struct Case {
    const char* what;
    int model;
    int passes;
    bool linkTiming;
    Fault fault;
  };
  const Case cases[] = {
      {"a question refused after the last pass", 16, 2, true, Fault::questionRefused},
      {"a question refused after the last pass", 7, 3, false, Fault::questionRefused},
      {"answers lost after the last pass", 16, 3, true, Fault::answersLost},
      {"a frame of the section's last moves refused", 16, 2, true, Fault::moveRefused},
      {"a frame of the section's last moves refused", 7, 3, false, Fault::moveRefused},
      {"a status byte damaged near the last pass's end", 16, 3, true, Fault::statusDamaged},
      {"a status byte damaged near the last pass's end", 22, 2, true, Fault::statusDamaged},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.what) + ", head " + std::to_string(c.model) + ", " +
                             std::to_string(c.passes) + " passes" +
                             (c.linkTiming ? ", link timing" : "");
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(3, 80, 100, 14)));
    SewParameters.tieOffs = c.passes;
    if (c.linkTiming) {
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    }
    SimMotorBoard& motor = machine->motor();
    const auto tookMove = [&](const std::string& line) {
      const std::vector<std::string> moves = motorCommands("MOVE");
      return std::find(moves.begin(), moves.end(), line) != moves.end();
    };
    // The first section's end: the question once the carriage stands there with the head
    // still on (every pass carried out), or the frame of moves after stitch 78's.
    const bool aMoveRefused = c.fault == Fault::moveRefused;
    // On the last pass (the section's last stitch sewn, and every pass but one after it),
    // within 30 counts of its end.
    const std::int64_t lastPassEnd = c.passes % 2 != 0 ? 8900 : 9000;
    const auto nearTheLastPassEnd = [&] {
      const std::vector<std::string>& sewn = motor.sewnLog();
      const auto lastStitch = std::find(sewn.begin(), sewn.end(), "sew 8900,1000 -> 9000,1000");
      const auto at = motor.motorCounters();
      return lastStitch != sewn.end() && sewn.end() - lastStitch == c.passes &&
             motor.headRunning() && motor.moving() && at[1] == 1000 &&
             std::abs(at[0] - lastPassEnd) < 30;
    };
    const auto armed = [&] {
      if (aMoveRefused) return tookMove(moveLine(8800, 1000, "NN"));
      if (c.fault == Fault::statusDamaged) return nearTheLastPassEnd();
      const std::vector<std::string>& sewn = motor.sewnLog();
      return sewnCount() >= 80 && onRow(sewn.back(), 0) && motor.headRunning() &&
             !motor.moving();
    };
    std::size_t sewnAtTheFault = 0;
    std::int64_t silentUntil = -1;
    Timer fault;
    fault.setInterval(1);
    fault.onTick([&] {
      if (silentUntil >= 0) {
        if (tickCount() < silentUntil) return;
        motor.faults().silent = false;
        fault.setEnabled(false);
        return;
      }
      if (!armed()) return;
      sewnAtTheFault = motor.sewnLog().size();
      if (c.fault == Fault::answersLost) {
        motor.faults().silent = true;
        silentUntil = tickCount() + 300;
        return;
      }
      fault.setEnabled(false);
      if (c.fault == Fault::statusDamaged) {
        // The status byte of the next answer (after the type, its code and two fields of 7).
        motor.faults().corruptSentByte = 16;
      } else if (aMoveRefused) {
        motor.faults().refuseMovesFrame = 1;
      } else {
        motor.faults().refuseFrame = "RM";
      }
    });
    fault.setEnabled(true);
    startByKey();
    for (int k = 0; k < 10 && currentScreen != kStoppedScreen && currentScreen != kDoneScreen;
         ++k) {
      if (currentScreen == kTrimPauseScreen || currentScreen == kSectionStartScreen) press(8);
      runUntilScreenLeaves(kSewingScreen);
    }
    ASSERT_FALSE(fault.isEnabled());
    fault.setEnabled(false);
    EXPECT_TRUE(motor.faults().refuseFrame.empty() && motor.faults().refuseMovesFrame == 0 &&
                motor.faults().corruptSentByte < 0)
        << "nothing refused or damaged";
    motor.faults() = {};
    const bool stopped = currentScreen == kStoppedScreen;
    EXPECT_EQ(stopped, c.fault != Fault::questionRefused);
    if (stopped) {
      if (aMoveRefused) {
        EXPECT_NE(machine->display().screen().footer.find(kFrameRefusedFooter),
                  std::string::npos)
            << machine->display().screen().footer;
      }
      resumeToTheEnd();
      sewOnUntilDone();
    }
    const std::vector<std::string>& sewn = motor.sewnLog();
    const std::size_t sewnAfter = static_cast<std::size_t>(
        std::count_if(sewn.begin() + static_cast<std::ptrdiff_t>(sewnAtTheFault), sewn.end(),
                      [](const std::string& line) { return onRow(line, 0); }));
    if (aMoveRefused) {
      // The resume sews what the refused frame held, and the tie-off with it.
      EXPECT_GE(sewnAfter, static_cast<std::size_t>(c.passes)) << "the end not made again";
    } else {
      // The last pass, under way when its status byte came damaged, is logged as it ends.
      const std::size_t lastPass = c.fault == Fault::statusDamaged ? 1 : 0;
      EXPECT_EQ(sewnAfter, lastPass) << "the finished section sewn again";
    }
    EXPECT_EQ(cutsMade().size(), 3u);
    expectOnlyTableStitches();
    nextCase();
  }
}

// A key pressed once the screen it acts on stands whole acts: the stopped screen's keys come
// once the stop's work (the head's pause, reading the carriage and the head) is done, and
// Resume pressed once they stand sews on; More pressed once the done screen stands shows the
// done options. The key comes 100 ms after the last label (key 8's) is shown: no one presses
// in answer to a label sooner.
TEST_F(SectionEndOnTheLink, AKeyPressedOnceTheScreenStandsWholeActs) {
  struct Case {
    int model;
    bool atTheDoneScreen;
  };
  const Case cases[] = {{7, false}, {16, false}, {22, false}, {16, true}, {22, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) +
                 (c.atTheDoneScreen ? ", the done screen" : ", the stopped screen"));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 40, 100, 14)));
    SewParameters.tieOffs = 2;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    if (!c.atTheDoneScreen) stopOnceSewn(20);
    const int key = c.atTheDoneScreen ? 5 : 7;
    const char* lastLabel = c.atTheDoneScreen ? "Sew Again" : "Resume No Tie Off";
    const std::int16_t screen = c.atTheDoneScreen ? kDoneScreen : kStoppedScreen;
    std::int64_t wholeAt = -1, pressedAt = -1;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      SimDisplayBoard& display = machine->display();
      display.advance();
      if (pressedAt >= 0 || currentScreen != screen) return;
      if (wholeAt < 0) {
        if (keyReads(display.screen(), 8, lastLabel)) wholeAt = tickCount();
        return;
      }
      if (tickCount() - wholeAt >= 100 && display.pressKey(key)) pressedAt = tickCount();
    });
    look.setEnabled(true);
    ASSERT_TRUE(machine->display().pressKey(8));
    for (int i = 0; i < 600 && pressedAt < 0; ++i) runFor(100);
    look.setEnabled(false);
    ASSERT_GE(pressedAt, 0);
    runFor(3000);
    if (c.atTheDoneScreen) {
      EXPECT_EQ(currentScreen, 49);
    } else {
      EXPECT_NE(currentScreen, kStoppedScreen);
      sewOnUntilDone();
      expectOnlyTableStitches();
    }
    nextCase();
  }
}

// A first stop mid-way along a section, Resume, and a second stop as the resume's ramp brings
// the carriage to the end of the section's last stitch (a trim): the section's stitches are
// sewn. Heads 7, 16 and 22 on the link's timing, no tie-off passes and three, for head 22 with
// and without Cut Thread on the stopped screen: Resume sews nothing in place. The head never runs over
// a carriage that stands for the whole of its run; without passes nothing more is sewn along
// the section, with them exactly its END tie-off; a place cut is not cut again (the operator's
// cut is the section's); and the next sections are sewn whole to PATTERN DONE.
TEST_F(SectionEndOnTheLink, AResumeAtASectionsSewnEndSewsNothingInPlaceAndCutsOnce) {
  struct Case {
    int model;
    int passes;
    bool cutByHand;
    std::int64_t keyAt;  // counts before the trim's end: the key then stops the carriage there
    // The link's latencies (SimLinkTiming::realistic's seed; the head model when 0): with passes
    // chained onto the trim stitch, the STOP lands at its end only within a few ms, and whether
    // it does depends on when the key is read between two answers.
    std::uint64_t seed = 0;
  };
  const Case cases[] = {{16, 0, false, 100}, {22, 0, false, 100}, {22, 0, true, 100},
                        {7, 0, false, 100},  {7, 3, false, 150, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes" + (c.cutByHand ? ", Cut Thread" : ""));
    const std::vector<TestStitch> rows = sectionsPattern(3, 40, 100, 14);
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, rows));
    SewParameters.tieOffs = c.passes;
    machine->setLinkTiming(
        SimLinkTiming::realistic(c.seed != 0 ? c.seed : static_cast<std::uint64_t>(c.model)));
    ASSERT_NO_FATAL_FAILURE(sewAndStopOnce([&] { return sewnCount() >= 30; }));
    // The stop key as the ramp brings the carriage near the trim's end.
    const TestStitch& trim = rows[39];
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      const auto at = machine->motor().motorCounters();
      if (at[1] != trim.y2 || at[0] < trim.x2 - c.keyAt) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
    press(7);
    runUntilScreenLeaves(kSewingScreen);
    runFor(8000);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{trim.x2, trim.y2}))
        << "the stop did not leave the carriage at the trim's end";
    ASSERT_EQ(cutsMade().size(), 0u);
    if (c.cutByHand) {
      press(2);
      runFor(8000);
      ASSERT_EQ(cutsMade().size(), 1u) << "the operator's cut";
    }
    const std::size_t sewnAtTheResume = machine->motor().sewnLog().size();
    const auto timeline = recordTimeline(machine->motor());
    press(7);
    sewOnUntilDone();
    machine->motor().setTimeline(nullptr);
    // Each run of the head moves the carriage: none sews in one place.
    const std::vector<MotorTimeline::HeadRun> runs = timeline->headRuns();
    for (const MotorTimeline::HeadRun& run : runs) {
      std::int64_t steps = 0;
      for (std::size_t k = run.firstMove; k < run.endMove; ++k) steps += timeline->moves()[k].steps;
      EXPECT_GT(steps, 0) << "the head ran " << run.off - run.on
                          << " ms over a carriage that stood";
    }
    // The END tie-off's run, if any, and one run for each section after.
    EXPECT_EQ(runs.size(), c.passes > 0 ? 3u : 2u);
    const SewnAlong along = sewnAlongTheRowSince(sewnAtTheResume, trim.y2, 0);
    EXPECT_EQ(along.counts, c.passes * (trim.x2 - trim.x1)) << "first: " << along.first;
    // An odd number of passes ends where the trim stitch began, and the run cuts there.
    expectEachPlaceCutOnce(c.cutByHand && c.passes % 2 != 0 ? 4u : 3u);
    // The next section's stitches and tie-offs (an odd number of START passes ends where its
    // first stitch ends: they sew it).
    int onTheNextRow = 0;
    for (const std::string& line : machine->motor().sewnLog()) onTheNextRow += onRow(line, 1);
    EXPECT_EQ(onTheNextRow, 40 + 2 * c.passes - c.passes % 2);
    expectOnlyTableStitches();
    nextCase();
  }
}

// A stop key as the automatic cut is to come at a section's end, on the link's timing: in the
// head's pause after SEW OFF (heads 7 and 22, whose head takes 500 ms to stop, with no tie-off
// passes, where SEW OFF ends the END tie-off, and with two, chained onto the last stitch; head
// 16 has no pause), and as a Resume at the section's finished end comes to its cut (the footer
// saying that it comes). The panel answers within 300 ms of the key, the run stands on the
// stopped screen, and from the key on nothing moves, sews or is cut.
TEST_F(SectionEndOnTheLink, AStopKeyBeforeTheAutomaticCutIsAnsweredAtOnceAndNothingIsCut) {
  enum class When { inTheHeadsPause, asTheResumeComesToTheCut };
  struct Case {
    When when;
    int model;
    int passes;
  };
  const Case cases[] = {
      {When::inTheHeadsPause, 22, 0},          {When::inTheHeadsPause, 7, 0},
      {When::inTheHeadsPause, 16, 0},          {When::inTheHeadsPause, 22, 2},
      {When::asTheResumeComesToTheCut, 22, 2}, {When::asTheResumeComesToTheCut, 16, 0},
  };
  constexpr std::int64_t kAnswerMs = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when == When::inTheHeadsPause ? "in the head's pause"
                                                             : "as the resume comes to the cut") +
                 ", head " + std::to_string(c.model) + ", " + std::to_string(c.passes) +
                 " passes");
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 40, 100, 14)));
    SewParameters.tieOffs = c.passes;
    autoTrimCut = -1;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    SimDisplayBoard& display = machine->display();
    // The first section sewn, its END tie-off made and the head off, nothing cut yet.
    const auto headOffAtTheEnd = [&] {
      return cutsMade().empty() && sewnCount() >= 40u && !machine->motor().headRunning();
    };
    const auto cutComing = [&] {
      return display.screen().footer.rfind("CUTTING, KEY STOPS", 0) == 0;
    };
    std::int64_t pressedAt = -1, answeredAt = -1;
    std::size_t motorAtTheKey = 0;
    std::string shown;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      display.advance();
      if (pressedAt < 0) {
        const bool moment = c.when == When::inTheHeadsPause ? headOffAtTheEnd() : cutComing();
        if (!moment) return;
        shown = visible(display.screen());
        motorAtTheKey = machine->motor().commandLog().size();
        if (display.pressKey(3)) pressedAt = tickCount();
        return;
      }
      if (answeredAt < 0 && visible(display.screen()) != shown) answeredAt = tickCount();
    });
    if (c.when == When::asTheResumeComesToTheCut) {
      // Stopped in the wait before the cut: the section's end is finished, its cut to come.
      ASSERT_NO_FATAL_FAILURE(sewAndStopOnce(headOffAtTheEnd));
      ASSERT_TRUE(cutsMade().empty());
      runFor(1500);
      look.setEnabled(true);
      ASSERT_TRUE(display.pressKey(7));
      runFor(1000);
      runUntilScreenLeaves(kSewingScreen);
    } else {
      look.setEnabled(true);
      startByKey();
      runUntilScreenLeaves(kSewingScreen);
    }
    runFor(3000);
    look.setEnabled(false);
    ASSERT_GE(pressedAt, 0) << "the moment never came";
    EXPECT_GE(answeredAt, 0) << "never answered";
    EXPECT_LE(answeredAt - pressedAt, kAnswerMs);
    EXPECT_EQ(currentScreen, kStoppedScreen);
    std::vector<std::string> acted;
    const std::vector<std::string>& log = machine->motor().commandLog();
    for (std::size_t n = motorAtTheKey; n < log.size(); ++n) {
      for (const char* prefix : {"MOVE", "SEW ON", "CUT"}) {
        if (log[n].rfind(prefix, 0) == 0) acted.push_back(log[n]);
      }
    }
    EXPECT_EQ(acted, std::vector<std::string>{});
    EXPECT_TRUE(cutsMade().empty());
    nextCase();
  }
}

// The trim pause on, heads 16 and 22 on the link's timing: at TRIM PAUSE, Next Section, and a
// key stops the carriage half-way to the next section; then Resume (or Resume No Tie Off). As
// Next Section would have, the carriage goes on to the section's start with the head off and
// the run waits there at SECTION START: nothing is sewn until Continue, which sews the rest of
// the pattern, every place cut once.
TEST_F(SectionEndOnTheLink, AResumeOnTheWayFromATrimPauseWaitsAtTheNextSectionsStart) {
  struct Case {
    int model;
    int resumeKey;
  };
  const Case cases[] = {{16, 7}, {22, 7}, {22, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) +
                 (c.resumeKey == 8 ? ", Resume No Tie Off" : ", Resume"));
    const std::vector<TestStitch> rows = sectionsPattern(2, 20, 200, 14);
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, rows));
    SewParameters.tieOffs = 2;
    SewParameters.TrimPause = 1;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    startByKey();
    runFor(3000);
    ASSERT_EQ(currentScreen, kTrimPauseScreen);
    // The key half-way along the 4,000 counts back to the next section's start.
    const TestStitch& next = rows[20];
    stopTimer.setInterval(1);
    stopTimer.onTick([&] {
      if (!machine->motor().moving() || machine->motor().motorCounters()[0] > 3000) return;
      stopTimer.setEnabled(false);
      machine->display().pressKey(3);
    });
    stopTimer.setEnabled(true);
    press(8);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    stopTimer.setEnabled(false);
    ASSERT_EQ(currentScreen, kStoppedScreen);
    ASSERT_GT(machine->motor().motorCounters()[0], next.x1 + 500) << "not stopped on the way";
    const std::size_t sewnAtTheStop = machine->motor().sewnLog().size();
    press(c.resumeKey);
    runUntilScreenLeaves(kSewingScreen);
    runFor(3000);
    EXPECT_EQ(currentScreen, kSectionStartScreen) << machine->display().screen().footer;
    EXPECT_EQ(machine->motor().motorCounters(), (std::array<std::int64_t, 2>{next.x1, next.y1}));
    EXPECT_EQ(machine->motor().sewnLog().size(), sewnAtTheStop)
        << machine->motor().sewnLog().back();
    EXPECT_FALSE(machine->motor().headRunning());
    sewOnUntilDone();
    expectEachPlaceCutOnce(2u);
    expectOnlyTableStitches();
    nextCase();
  }
}

}  // namespace
}  // namespace farnolia
