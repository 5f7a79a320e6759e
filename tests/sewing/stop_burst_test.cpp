// A quilter who wants the machine to stop presses a key again and again, whatever its label, and
// goes on a moment after the screen that follows the stop has put Resume, or a key that moves
// the carriage, where Stop was: SEWING STOPPED after a stop of the run (and after a stop at
// SECTION START's Continue), the resume point screen after a trace's stop, the screen a jog was
// pressed on (Move Away, Return to Work). On the link's own timing, heads 16 and 22, bursts at
// 2, 4 and 10 presses a second ending before the new keys stand or up to 1 s after: nothing
// moves, sews or cuts from the stop on, the new screen's labels come in a row, and the footer
// says that presses still count as the stop. One press after a pause then acts as labelled.

#include "whole_run_fixture.h"

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "sewing/sewing_head.h"
#include "support/panel_screens.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace farnolia {
namespace {

// Where the burst begins.
enum class Scene {
  runStopped,    // the first press stops the run mid-row: SEWING STOPPED
  sectionStart,  // the first press is SECTION START's Continue, the next its Stop
  traceStopped,  // the first press stops Trace Forward: the resume point screen
  moveAway,      // the first press is the bobbin screen's Move Away, the next its Stop
  returnToWork,  // the first press is Return to Work, the next its Stop
};


class StopBurstOnTheLink : public WholeRunWithTrace {
 protected:
  void runUntilIdle() {
    for (int i = 0; i < 900 && machineBusy(); ++i) runFor(100);
    runFor(1000);
  }

  // The screen the burst begins on, ready; the screen whose keys come after the stop.
  std::int16_t readyFor(Scene scene, int model) {
    const bool sectionStart = scene == Scene::sectionStart;
    readyToSew(model, sectionsPattern(3, 80, 100, 14));
    if (HasFatalFailure()) return 0;
    SewParameters.tieOffs = 2;
    SewParameters.TrimPause = sectionStart ? 1 : 0;
    autoTrimCut = 0;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    switch (scene) {
      case Scene::runStopped:
        return kStoppedScreen;
      case Scene::sectionStart:
        EXPECT_TRUE(machine->display().pressKey(8));
        runFor(1000);
        runUntilIdle();
        EXPECT_EQ(currentScreen, kTrimPauseScreen);
        press(8);
        runUntilIdle();
        EXPECT_EQ(currentScreen, kSectionStartScreen);
        return kStoppedScreen;
      case Scene::traceStopped:
        resumeStitch = 10;
        loadktScreen(kResumePointScreen);
        runFor(1000);
        return kResumePointScreen;
      case Scene::moveAway:
      case Scene::returnToWork:
        press(3);
        runUntilIdle();
        EXPECT_EQ(currentScreen, kBobbinScreen);
        if (scene == Scene::moveAway) return kBobbinScreen;
        press(8);
        runUntilIdle();
        EXPECT_EQ(currentScreen, kMovedAwayScreen);
        return kMovedAwayScreen;
    }
    return 0;
  }

  // Whether the display shows every key of the screen shown as its properties say.
  bool labelsStand() {
    const SimScreen& shown = machine->display().screen();
    for (int n = 1; n <= 8; ++n) {
      const SimKeyLabel& label = shown.keys[static_cast<std::size_t>(n - 1)];
      const bool enabled = frontPanel.buttonEnable(n) == "1";
      if (!enabled) {
        if (label.enabled && label.lines[0].find_first_not_of(' ') != std::string::npos) {
          return false;
        }
        continue;
      }
      if (!label.enabled || labelWords(label) != words(frontPanel.buttonText(n))) return false;
    }
    return true;
  }

  static std::string words(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '~') c = ' ';
      if (c != ' ' || (!out.empty() && out.back() != ' ')) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  static std::string labelWords(const SimKeyLabel& label) {
    return words(label.lines[0] + " " + label.lines[1]);
  }
  std::string labelsShown() {
    std::string all;
    for (const SimKeyLabel& label : machine->display().screen().keys) all += labelWords(label) + "|";
    return all;
  }

  // Whether the burst's first press is a stop (else it starts what its second press stops).
  static bool stopsFirst(Scene scene) {
    return scene == Scene::runStopped || scene == Scene::traceStopped;
  }

  // The commands the motor board took from entry `from` on that move the carriage, sew or cut.
  std::vector<std::string> actingCommandsSince(std::size_t from) {
    std::vector<std::string> found;
    const std::vector<std::string>& log = machine->motor().commandLog();
    for (std::size_t n = from; n < log.size(); ++n) {
      for (const char* prefix : {"MOVE", "SEW ON", "CUT"}) {
        if (log[n].rfind(prefix, 0) == 0) found.push_back(log[n]);
      }
    }
    return found;
  }
};

TEST_F(StopBurstOnTheLink, ABurstThatBeganAsAStopNeverMovesSewsOrCutsAndAPressAfterAPauseActs) {
  // The burst's last press: `endsMs` after the new screen's keys stand (fromTheStand), or after
  // the burst's first press (before they stand).
  struct Case {
    Scene scene;
    int model;
    int key;
    int perSecond;
    std::int64_t endsMs;
    bool fromTheStand;
  };
  const Case cases[] = {
      {Scene::runStopped, 16, 7, 2, 600, true},
      {Scene::runStopped, 16, 7, 4, 1000, true},
      {Scene::runStopped, 16, 8, 10, 600, true},
      {Scene::runStopped, 16, 5, 4, 800, true},
      {Scene::runStopped, 16, 7, 4, 900, false},
      {Scene::runStopped, 22, 7, 4, 600, true},
      {Scene::runStopped, 22, 7, 2, 1000, true},
      {Scene::runStopped, 22, 8, 10, 800, true},
      {Scene::runStopped, 22, 2, 4, 600, true},
      {Scene::runStopped, 22, 8, 2, 1800, false},
      {Scene::sectionStart, 16, 8, 4, 600, true},
      {Scene::sectionStart, 22, 8, 2, 1000, true},
      {Scene::traceStopped, 16, 8, 4, 600, true},
      {Scene::traceStopped, 22, 5, 2, 1000, true},
      {Scene::traceStopped, 22, 8, 10, 200, false},
      {Scene::moveAway, 16, 8, 4, 600, true},
      {Scene::moveAway, 22, 8, 10, 1000, true},
      {Scene::returnToWork, 16, 8, 2, 600, true},
      {Scene::returnToWork, 22, 8, 4, 800, true},
  };
  const char* sceneNames[] = {"the run's stop", "SECTION START's Continue", "a trace's stop",
                              "Move Away", "Return to Work"};
  constexpr std::int64_t kPauseMs = 1500;
  // A footer line on the display, the frame before it still on the link.
  constexpr std::int64_t kFooterLineMs = 120;
  for (const Case& c : cases) {
    const std::string what = std::string(sceneNames[static_cast<int>(c.scene)]) + ", head " +
                             std::to_string(c.model) + ", key " + std::to_string(c.key) + " " +
                             std::to_string(c.perSecond) + " a second, the last press " +
                             std::to_string(c.endsMs) + " ms after " +
                             (c.fromTheStand ? "the keys stand" : "the first");
    SCOPED_TRACE(what);
    const std::int16_t after = readyFor(c.scene, c.model);
    ASSERT_NE(after, 0);
    SimDisplayBoard& display = machine->display();
    const std::int64_t period = 1000 / c.perSecond;
    const std::int16_t startScreen = currentScreen;
    std::int64_t firstAt = -1, lastAt = -1, stoodAt = -1;
    std::size_t presses = 0, motorAtFirst = 0, motorAtSecond = 0;
    std::vector<std::int64_t> labelChanges;
    std::string labels;
    bool burstFooterShown = false;
    // The longest the screen's keys stood under a footer other than the burst's while presses
    // still counted as the stop (its own footer invites a press), and since when it does.
    std::int64_t invitingSince = -1, longestInviting = 0;
    bool busyAfterTheStop = false;
    bool actedAfterTheStand = false;
    std::string titleAtTheStand;
    bool ended = false;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      display.advance();
      const std::int64_t now = tickCount();
      if (firstAt < 0) {
        const bool moment = c.scene == Scene::runStopped    ? sewnCount() >= 20
                            : c.scene == Scene::traceStopped ? machine->motor().moving()
                                                             : true;
        if (!moment) return;
        firstAt = lastAt = now;
        labels = labelsShown();
        motorAtFirst = machine->motor().commandLog().size();
        ASSERT_TRUE(display.pressKey(c.key));
        ++presses;
        return;
      }
      const std::string nowLabels = labelsShown();
      // The new screen's own labels, drawn over those the screen before it left.
      if (stoodAt < 0 && currentScreen == after && nowLabels != labels) labelChanges.push_back(now);
      labels = nowLabels;
      busyAfterTheStop = busyAfterTheStop || (presses >= 2 && machineBusy());
      if (stoodAt < 0 && busyAfterTheStop && currentScreen == after && !machineBusy() &&
          !machine->motor().moving() && labelsStand()) {
        stoodAt = now;
        titleAtTheStand = display.screen().title;
      }
      // A key of the burst that acted would leave the screen, or show its work in the title.
      if (stoodAt >= 0 && (currentScreen != after || display.screen().title != titleAtTheStand)) {
        actedAfterTheStand = true;
      }
      if (stoodAt >= 0 && display.screen().footer.rfind(kStopBurstFooter, 0) == 0) {
        burstFooterShown = true;
      }
      const bool inviting = stopBurstGoesOn() && !machineBusy() && currentScreen == after &&
                            labelsStand() &&
                            display.screen().footer.rfind(kStopBurstFooter, 0) != 0;
      if (!inviting) {
        invitingSince = -1;
      } else if (invitingSince < 0) {
        invitingSince = now;
      } else {
        longestInviting = std::max(longestInviting, now - invitingSince);
      }
      if (ended || now - lastAt < period) return;
      const std::int64_t end = c.fromTheStand ? (stoodAt < 0 ? -1 : stoodAt + c.endsMs)
                                              : firstAt + c.endsMs;
      if (end >= 0 && now > end) {
        ended = true;
        return;
      }
      if (!display.pressKey(c.key)) return;
      lastAt = now;
      if (++presses == 2) motorAtSecond = machine->motor().commandLog().size();
    });
    look.setEnabled(true);
    if (c.scene == Scene::traceStopped) {
      ASSERT_TRUE(display.pressKey(5));
    } else if (c.scene == Scene::runStopped) {
      ASSERT_TRUE(display.pressKey(8));
    }
    for (int i = 0; i < 200 && (!ended || tickCount() - lastAt < kPauseMs); ++i) runFor(100);
    const std::int64_t pauseEnd = tickCount();
    look.setEnabled(false);
    ASSERT_TRUE(ended) << "the keys never stood";
    ASSERT_GE(stoodAt, 0);
    std::printf("[ burst    ] %s: %zu presses, the keys stood %lld ms after the first, the last "
                "press %lld ms after they stood; labels drawn over %lld ms\n",
                what.c_str(), presses, static_cast<long long>(stoodAt - firstAt),
                static_cast<long long>(lastAt - stoodAt),
                static_cast<long long>(labelChanges.empty()
                                           ? 0
                                           : labelChanges.back() - labelChanges.front()));
    if (!c.fromTheStand) {
      EXPECT_LT(lastAt, stoodAt) << "meant to end before the keys stood";
    }
    // The stop goes to the board with the first press that stops (the run's, the trace's), or
    // the second (the jogs', the start's): from then on nothing moves, sews or cuts.
    const std::vector<std::string>& log = machine->motor().commandLog();
    const std::size_t atTheStopKey = stopsFirst(c.scene) ? motorAtFirst : motorAtSecond;
    const auto stop = std::find(log.begin() + static_cast<std::ptrdiff_t>(atTheStopKey), log.end(),
                                "STOP");
    const std::size_t from = stop == log.end() ? motorAtSecond
                                               : static_cast<std::size_t>(stop - log.begin());
    EXPECT_EQ(actingCommandsSince(from), std::vector<std::string>{});
    EXPECT_FALSE(actedAfterTheStand) << "a press of the burst acted once the keys stood";
    EXPECT_EQ(currentScreen, after);
    EXPECT_TRUE(labelsStand()) << labelsShown();
    // The new screen's labels come in a row (8 lines of some 52 ms), not one by one.
    if (after != startScreen && !labelChanges.empty()) {
      EXPECT_LE(labelChanges.back() - labelChanges.front(), 8 * 52);
    }
    const bool pressedAfterTheStand = lastAt > stoodAt + 300;
    if (pressedAfterTheStand) {
      EXPECT_TRUE(burstFooterShown);
    }
    // While presses count as the stop, the footer says so as soon as the keys stand (a line of
    // the display later).
    EXPECT_LE(longestInviting, kFooterLineMs) << display.screen().footer;
    // Once the burst is over, the footer is the screen's own again.
    EXPECT_NE(display.screen().footer.rfind(kStopBurstFooter, 0), 0u) << display.screen().footer;
    // A press after the pause acts as labelled.
    const std::size_t motorBefore = machine->motor().commandLog().size();
    const std::int16_t screenBefore = currentScreen;
    ASSERT_TRUE(display.pressKey(c.key));
    runFor(3000);
    const bool acted = currentScreen != screenBefore || !actingCommandsSince(motorBefore).empty();
    EXPECT_TRUE(acted) << "the press after a pause of " << pauseEnd - lastAt << " ms did nothing";
    runUntilIdle();
    nextCase();
  }
}

// A Resume pressed as a burst's presses end is read while the panel puts the burst's footer
// back; its run is stopped by a burst of Cut Thread presses that goes on once the stopped
// screen's keys stand: nothing moves, sews or cuts after that stop.
TEST_F(StopBurstOnTheLink, ARunResumedAsABurstEndsIsStoppedByTheNextBurstForGood) {
  struct Case {
    int model;
    std::int64_t resumeAfterMs;  // after the first burst's last press
  };
  // Head 22 at 980 and 1040 ms: the Resume is read while the footer's line is on the link.
  const Case cases[] = {{16, 880}, {16, 980}, {22, 880}, {22, 980}, {22, 1040}};
  constexpr std::int64_t kEveryMs = 250;
  constexpr std::int64_t kPressOnAfterTheStandMs = 800;
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.model) + ", Resume " +
                 std::to_string(c.resumeAfterMs) + " ms after the burst");
    ASSERT_EQ(readyFor(Scene::runStopped, c.model), kStoppedScreen);
    SimDisplayBoard& display = machine->display();
    // The bursts: the first stops the run, the second the resumed run.
    enum class Step { sewing, firstBurst, resume, resumed, secondBurst, done };
    Step step = Step::sewing;
    std::int64_t lastAt = 0, stoodAt = -1, resumedAt = 0;
    std::size_t sewnAtResume = 0, motorWhileResumed = 0;
    const auto stoppedScreenStands = [&] {
      return currentScreen == kStoppedScreen && !machineBusy() && !machine->motor().moving() &&
             labelsStand();
    };
    // One press of a burst every kEveryMs, until the stopped screen's keys have stood a while.
    const auto pressOn = [&](int key, std::int64_t now) {
      if (stoodAt < 0 && stoppedScreenStands()) stoodAt = now;
      if (stoodAt >= 0 && now - stoodAt > kPressOnAfterTheStandMs) return false;
      if (now - lastAt >= kEveryMs && display.pressKey(key)) lastAt = now;
      return true;
    };
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      display.advance();
      const std::int64_t now = tickCount();
      switch (step) {
        case Step::sewing:
          if (sewnCount() < 20 || !display.pressKey(8)) return;
          lastAt = now;
          step = Step::firstBurst;
          return;
        case Step::firstBurst:
          if (pressOn(8, now)) return;
          step = Step::resume;
          return;
        case Step::resume:
          if (now - lastAt < c.resumeAfterMs || !display.pressKey(7)) return;
          resumedAt = now;
          sewnAtResume = sewnCount();
          step = Step::resumed;
          return;
        case Step::resumed:
          // Read within the burst, the Resume was one more stop: it is pressed again after
          // a pause.
          if (sewnCount() < sewnAtResume + 1) {
            if (now - resumedAt > 3000 && display.pressKey(7)) resumedAt = now;
            return;
          }
          motorWhileResumed = machine->motor().commandLog().size();
          if (!display.pressKey(3)) return;
          lastAt = now;
          stoodAt = -1;
          step = Step::secondBurst;
          return;
        case Step::secondBurst:
          if (!pressOn(2, now)) step = Step::done;
          return;
        case Step::done:
          return;
      }
    });
    look.setEnabled(true);
    ASSERT_TRUE(display.pressKey(8));
    for (int i = 0; i < 400 && step != Step::done; ++i) runFor(100);
    runFor(2000);
    look.setEnabled(false);
    ASSERT_EQ(step, Step::done);
    const std::vector<std::string>& log = machine->motor().commandLog();
    const auto stop = std::find(log.begin() + static_cast<std::ptrdiff_t>(motorWhileResumed),
                                log.end(), "STOP");
    ASSERT_NE(stop, log.end());
    EXPECT_EQ(actingCommandsSince(static_cast<std::size_t>(stop - log.begin())),
              std::vector<std::string>{});
    EXPECT_EQ(currentScreen, kStoppedScreen);
    runUntilIdle();
    nextCase();
  }
}

// A press as the stopped screen's held labels begin to be drawn (a row of display lines, which
// hold the link), then a key of the screen a pause after it (Cut Thread on head 22, Resume Point
// on head 16, whose cutter key is off): the first is read as it comes, between the lines, and
// taken as the stop; the second, pressed more than the burst's gap after it, is read more than
// the gap after it and acts. Read only once the row was drawn, the first would have had the
// second read within the gap and taken as the stop again, unanswered.
TEST_F(StopBurstOnTheLink, APressAsTheHeldLabelsAreDrawnLeavesAKeyAPauseAfterItToAct) {
  struct Head {
    int model;
    int key;
  };
  for (const Head head : {Head{16, 1}, Head{22, 2}}) {
    for (const std::int64_t pauseMs : {1250, 1300, 1400}) {
      SCOPED_TRACE("head " + std::to_string(head.model) + ", key " + std::to_string(head.key) +
                   " " + std::to_string(pauseMs) + " ms after");
      ASSERT_EQ(readyFor(Scene::runStopped, head.model), kStoppedScreen);
      SimDisplayBoard& display = machine->display();
      enum class Step { sewing, stopping, labelsBegun, done };
      Step step = Step::sewing;
      bool heldSeen = false;
      std::int64_t pressedAt = -1;
      std::size_t motorAtTheKey = 0;
      Timer look;
      look.setInterval(1);
      look.onTick([&] {
        display.advance();
        const std::int64_t now = tickCount();
        switch (step) {
          case Step::sewing:
            if (sewnCount() < 20 || !display.pressKey(3)) return;
            step = Step::stopping;
            return;
          case Step::stopping:
            heldSeen = heldSeen || (currentScreen == kStoppedScreen && frontPanel.keysHeld());
            if (!heldSeen || frontPanel.keysHeld() || !display.pressKey(3)) return;
            pressedAt = now;
            step = Step::labelsBegun;
            return;
          case Step::labelsBegun:
            if (now - pressedAt < pauseMs) return;
            motorAtTheKey = machine->motor().commandLog().size();
            if (display.pressKey(head.key)) step = Step::done;
            return;
          case Step::done:
            return;
        }
      });
      look.setEnabled(true);
      ASSERT_TRUE(display.pressKey(8));
      for (int i = 0; i < 300 && step != Step::done; ++i) runFor(100);
      runFor(3000);
      look.setEnabled(false);
      ASSERT_EQ(step, Step::done);
      const std::vector<std::string>& log = machine->motor().commandLog();
      const bool cut = std::find(log.begin() + static_cast<std::ptrdiff_t>(motorAtTheKey),
                                 log.end(), "CUT THREAD") != log.end();
      EXPECT_TRUE(cut || currentScreen != kStoppedScreen)
          << "the key did nothing; footer " << display.screen().footer;
      runUntilIdle();
      nextCase();
    }
  }
}

// A stop key pressed mid-row, the run started by its key (the key's action marks the machine
// busy) or by the program's own call, as the run checks start it: the STOP reaches the board
// before any line is drawn, the burst's footer included. A line on the display link first
// would hold the STOP back by a frame, and the carriage would stand a stitch further on.
// Heads 16 and 22 on the link's timing.
TEST_F(StopBurstOnTheLink, TheStopGoesToTheBoardBeforeAnyLineIsDrawn) {
  for (int model : {16, 22}) {
    for (bool byItsKey : {true, false}) {
      SCOPED_TRACE("head " + std::to_string(model) +
                   (byItsKey ? ", started by its key" : ", started by the program's call"));
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
      SimDisplayBoard& display = machine->display();
      std::int64_t pressedAt = -1, stopAt = -1, lineAt = -1;
      std::size_t displaySeen = 0, motorSeen = 0;
      Timer watch;
      watch.setInterval(1);
      watch.onTick([&] {
        display.advance();
        const std::vector<std::string>& lines = display.commandLog();
        const std::vector<std::string>& commands = machine->motor().commandLog();
        if (pressedAt < 0) {
          displaySeen = lines.size();
          motorSeen = commands.size();
          if (sewnCount() >= 20 && display.pressKey(3)) pressedAt = tickCount();
          return;
        }
        if (lineAt < 0 && lines.size() > displaySeen) lineAt = tickCount();
        for (; stopAt < 0 && motorSeen < commands.size(); ++motorSeen) {
          if (commands[motorSeen] == "STOP") stopAt = tickCount();
        }
      });
      watch.setEnabled(true);
      if (byItsKey) {
        ASSERT_TRUE(display.pressKey(8));
        runFor(1000);
        runUntilIdle();
      } else {
        restartFromFirstStitch();
        runFor(3000);
      }
      watch.setEnabled(false);
      ASSERT_GE(pressedAt, 0) << "never sewn 20 stitches";
      ASSERT_GE(stopAt, 0) << "no STOP";
      ASSERT_GE(lineAt, 0) << "no line drawn";
      EXPECT_LT(stopAt, lineAt) << "STOP " << stopAt - pressedAt << " ms, the first line "
                                << lineAt - pressedAt << " ms after the key";
      EXPECT_EQ(currentScreen, kStoppedScreen);
      nextCase();
    }
  }
}

}  // namespace
}  // namespace farnolia
