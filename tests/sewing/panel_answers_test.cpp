// The display board answers a key that starts work at once, on the link's own timing: Resume
// shows the run's screen before the board is read and the motors engaged, a second press on it
// is that screen's Stop, and Cut Thread says that it cuts and that a key then is to be pressed
// after it.

#include "whole_run_fixture.h"

#include "frontpanel/key_dispatch.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "support/panel_screens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

namespace farnolia {
namespace {

// The text as the display shows it: in capitals.
std::string onTheDisplay(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class PanelAnswers : public WholeRun {
 protected:
  // The display board's keys are read every 250 ms, and the first line drawn takes a frame of
  // some 51 ms: a key pressed just after a read, with that read a little late behind the link's
  // own work, is shown taken up to this long after the press.
  static constexpr std::int64_t kKeyReadAndLineMs = 320;

  // What followed a key, looked at every millisecond from the press on.
  struct AfterTheKey {
    std::int64_t displayChangedMs = -1;   // the display's first change
    std::int64_t motorCommandMs = -1;     // the first command the motor board took
    std::string footerAt300Ms;            // the footer shown 300 ms after the key
    std::string footerAtTheReadBound;     // the footer shown kKeyReadAndLineMs after the key
    std::vector<std::string> footers;     // each footer shown, in turn
  };

  // Presses `key` now and follows the boards until `run` (which goes on with the key's work) is
  // over; `meanwhile` is told the ms since the key at each look.
  AfterTheKey follow(int key, const std::function<void()>& run,
                     const std::function<void(std::int64_t)>& meanwhile = {}) {
    AfterTheKey after;
    SimDisplayBoard& display = machine->display();
    display.advance();
    std::string shown = display.screen().footer + display.screen().title;
    after.footers.push_back(display.screen().footer);
    const std::size_t motorBefore = machine->motor().commandLog().size();
    const std::int64_t keyAt = tickCount();
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      display.advance();
      const std::int64_t ms = tickCount() - keyAt;
      const std::string now = display.screen().footer + display.screen().title;
      if (now != shown && after.displayChangedMs < 0) after.displayChangedMs = ms;
      shown = now;
      if (display.screen().footer != after.footers.back()) {
        after.footers.push_back(display.screen().footer);
      }
      if (after.motorCommandMs < 0 && machine->motor().commandLog().size() > motorBefore) {
        after.motorCommandMs = ms;
      }
      if (ms <= 300) after.footerAt300Ms = display.screen().footer;
      if (ms <= kKeyReadAndLineMs) after.footerAtTheReadBound = display.screen().footer;
      if (meanwhile) meanwhile(ms);
    });
    look.setEnabled(true);
    EXPECT_TRUE(display.pressKey(key));
    run();
    look.setEnabled(false);
    return after;
  }

  // Until the key's action (the run and its stop) is over.
  void runUntilIdle() {
    for (int i = 0; i < 900 && machineBusy(); ++i) runFor(100);
    runFor(1000);
  }

  bool shows(const std::string& footer, const char* text) {
    return footer.rfind(onTheDisplay(text), 0) == 0;
  }

  // The commands the motor board took after the first `from` that begin with one of `prefixes`.
  std::vector<std::string> commandsAfter(std::size_t from,
                                         const std::vector<std::string>& prefixes) {
    const std::vector<std::string>& log = machine->motor().commandLog();
    std::vector<std::string> found;
    for (std::size_t i = from; i < log.size(); ++i) {
      for (const std::string& prefix : prefixes) {
        if (log[i].rfind(prefix, 0) == 0) found.push_back(log[i]);
      }
    }
    return found;
  }

  std::size_t cutsTaken() {
    std::size_t cuts = 0;
    for (const std::string& command : machine->motor().commandLog()) {
      cuts += command.rfind("CUT", 0) == 0;
    }
    return cuts;
  }
};

// Resume on the stopped screen, Start Sewing on the at-start screen and Continue on the trim
// pause and the section's start, heads 7, 16 and 22: the sewing screen comes as the key is read,
// within kKeyReadAndLineMs of the press, before the motor board is read or its motors engaged
// (a second or two before anything moves). Pressed once, the run sews on to its end (or the
// next pause). Pressed again a second later, because nothing seemed to happen, it is that
// screen's Stop: the run goes to the stopped screen with nothing sewn since the key, at the
// stitch it was to sew from, and Resume then sews on from there.
TEST_F(PanelAnswers, AKeyThatStartsTheRunShowsItAtOnceAndASecondPressIsItsStop) {
  enum class Start { resume, startSewing, continueAfterTrim, continueAtSectionStart };
  for (Start start : {Start::resume, Start::startSewing, Start::continueAfterTrim,
                      Start::continueAtSectionStart}) {
    for (int model : {7, 16, 22}) {
      for (bool pressedAgain : {false, true}) {
        const char* names[] = {"Resume", "Start Sewing", "Continue after the trim",
                               "Continue at the section's start"};
        SCOPED_TRACE(std::string(names[static_cast<int>(start)]) + ", head " +
                     std::to_string(model) + (pressedAgain ? ", pressed again" : ""));
        ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
        SewParameters.tieOffs = 2;
        const bool pauses = start == Start::continueAfterTrim ||
                            start == Start::continueAtSectionStart;
        SewParameters.TrimPause = pauses ? 1 : 0;
        machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
        const int key = start == Start::resume ? 7 : 8;
        std::int16_t keyScreen = kAtStartScreen;
        if (start == Start::resume) {
          stopOnceSewn(20);
          ASSERT_TRUE(machine->display().pressKey(8));
          runFor(1000);
          runUntilIdle();
          keyScreen = kStoppedScreen;
        } else if (pauses) {
          ASSERT_TRUE(machine->display().pressKey(8));
          runFor(1000);
          runUntilIdle();
          keyScreen = kTrimPauseScreen;
          if (start == Start::continueAtSectionStart) {
            ASSERT_EQ(currentScreen, keyScreen);
            ASSERT_TRUE(machine->display().pressKey(8));
            runFor(1000);
            runUntilIdle();
            keyScreen = kSectionStartScreen;
          }
        }
        ASSERT_EQ(currentScreen, keyScreen);
        const std::size_t sewnAtTheKey = sewnCount();
        std::int32_t resumePoint = 1;
        if (start == Start::resume) resumePoint = resumeStitch;
        if (pauses) resumePoint = currentStitch + (start == Start::continueAfterTrim ? 1 : 0);
        bool againPressed = false;
        const AfterTheKey after = follow(
            key, [this] { runFor(1000); runUntilIdle(); },
            [&](std::int64_t ms) {
              if (pressedAgain && !againPressed && ms >= 1000) {
                againPressed = machine->display().pressKey(key);
              }
            });
        EXPECT_GE(after.displayChangedMs, 0);
        EXPECT_LE(after.displayChangedMs, kKeyReadAndLineMs);
        EXPECT_TRUE(shows(after.footerAtTheReadBound, kStartingFooter))
            << after.footerAtTheReadBound;
        EXPECT_LT(after.displayChangedMs, after.motorCommandMs);
        if (!pressedAgain) {
          if (start == Start::continueAfterTrim) {
            ASSERT_EQ(currentScreen, kSectionStartScreen) << machine->display().screen().footer;
            ASSERT_TRUE(machine->display().pressKey(8));
            runFor(1000);
            runUntilIdle();
          }
          EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
        } else {
          ASSERT_TRUE(againPressed);
          EXPECT_EQ(currentScreen, kStoppedScreen);
          EXPECT_EQ(sewnCount(), sewnAtTheKey);
          EXPECT_EQ(resumeStitch, resumePoint);
          EXPECT_EQ(faultFlag, 0);
          EXPECT_FALSE(machine->motor().headRunning());
          SewParameters.TrimPause = 0;
          resumeToTheEnd();
        }
        expectOnlyTableStitches();
        nextCase();
      }
    }
  }
}

// Cut Thread on the done screen, on the stopped screen and at the start (head 22, the only head
// with a cutter), then keys pressed while the cut runs (some 7 s): within 300 ms the footer says
// it cuts, and each key pressed meanwhile is answered within 300 ms. A key that would have the
// machine move, sew or cut shows no label while the cut runs; pressed, the footer turns between
// PRESS AFTER THE CUT and the cut's own, and it acts neither then nor once the cut is done:
// the screen stays with its labels as they were, nothing moves, sews or is cut again, the motors
// stay on, and the screen's own footer comes back. A key that only leads to another screen (Main
// Menu, More) keeps its label; pressed, its label turns over to say it was taken (a second
// press is told that a key waits already), and it acts once the cut is done. Resume pressed
// after the cut sews on.
TEST_F(PanelAnswers, CutThreadSaysSoAndOnlyAKeyThatLeadsElsewhereActsAfterIt) {
  enum class From { done, stopped, atStart };
  struct Case {
    const char* what;
    From from;
    std::vector<std::pair<int, std::int64_t>> keys;  // pressed this many ms after Cut Thread
    std::int16_t screenAfter;  // where the first key leads once the cut is done; kNoScreen: none
  };
  // The screens this test knows (Main Menu, Done Options).
  const Case cases[] = {
      {"done, then Main Menu", From::done, {{4, 1500}}, kMainScreen},
      {"done, then More twice", From::done, {{5, 1500}, {5, 2500}}, kDoneOptionsScreen},
      {"done, then Main Menu and Sew Again", From::done, {{4, 1500}, {8, 2500}}, kMainScreen},
      {"done, then Cut Thread again", From::done, {{1, 1500}}, kNoScreen},
      {"done, then Sew Again", From::done, {{8, 1500}}, kNoScreen},
      {"stopped, then Resume", From::stopped, {{7, 1500}}, kNoScreen},
      {"stopped, then Resume twice", From::stopped, {{7, 1500}, {7, 4000}}, kNoScreen},
      {"at the start, then Pull Bobbin and Stitch Foot Up", From::atStart, {{3, 1500}, {1, 2500}},
       kNoScreen},
  };
  // The keys that only lead to another screen, per screen: they keep their labels.
  const auto leadsElsewhere = [](From from, int key) {
    switch (from) {
      case From::done:
        return key == 3 || key == 4 || key == 5;
      case From::stopped:
        return key == 1 || key == 5 || key == 6;
      case From::atStart:
        return key == 4;
    }
    return false;
  };
  const auto labelled = [](const SimKeyLabel& key) {
    return key.lines[0].find_first_not_of(' ') != std::string::npos ||
           key.lines[1].find_first_not_of(' ') != std::string::npos;
  };
  constexpr std::int64_t kAnsweredWithinMs = 300;
  for (int model : {22}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
      autoTrimCut = 0;
      machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
      if (c.from != From::atStart) {
        if (c.from == From::stopped) stopOnceSewn(20);
        ASSERT_TRUE(machine->display().pressKey(8));
        runFor(1000);
        runUntilIdle();
      }
      const std::int16_t keyScreen = c.from == From::done      ? kDoneScreen
                                     : c.from == From::stopped ? kStoppedScreen
                                                               : kAtStartScreen;
      ASSERT_EQ(currentScreen, keyScreen);
      machine->display().advance();
      const std::array<SimKeyLabel, 8> keysAtRest = machine->display().screen().keys;
      std::array<bool, 8> labelledDuringTheCut{};
      for (std::size_t k = 0; k < 8; ++k) {
        labelledDuringTheCut[k] = labelled(machine->display().screen().keys[k]) &&
                                  leadsElsewhere(c.from, static_cast<int>(k) + 1);
      }
      const bool acts = c.screenAfter != kNoScreen;
      const std::size_t cutsBefore = cutsTaken();
      const std::size_t sewnBefore = sewnCount();
      const std::size_t motorBefore = machine->motor().commandLog().size();
      std::size_t pressed = 0;
      std::vector<std::int64_t> answeredMs(c.keys.size(), -1);
      std::string footerAtThePress;
      bool invertedAtThePress = false;
      bool inverted = false;
      // Whether a label showed where its key will not act, or none where it will, as the cut ran.
      std::vector<int> labelsAmiss;
      const AfterTheKey after = follow(
          c.from == From::done ? 1 : c.from == From::stopped ? 2 : 5,
          [this] { runFor(1000); runUntilIdle(); },
          [&](std::int64_t ms) {
            const SimScreen& screen = machine->display().screen();
            for (const SimKeyLabel& key : screen.keys) inverted = inverted || key.inverted;
            const bool cutRuns = shows(screen.footer, kCuttingFooter) ||
                                 shows(screen.footer, kPressAfterTheCutFooter) ||
                                 shows(screen.footer, kKeyKeptAlreadyFooter);
            if (ms >= kAnsweredWithinMs && cutRuns && cutsTaken() > cutsBefore) {
              for (std::size_t k = 0; k < 8; ++k) {
                if (labelled(screen.keys[k]) != labelledDuringTheCut[k]) {
                  labelsAmiss.push_back(static_cast<int>(k) + 1);
                }
              }
            }
            if (pressed > 0 && answeredMs[pressed - 1] < 0) {
              const SimKeyLabel& key = screen.keys[static_cast<std::size_t>(c.keys[pressed - 1].first - 1)];
              if (screen.footer != footerAtThePress || key.inverted != invertedAtThePress) {
                answeredMs[pressed - 1] = ms - c.keys[pressed - 1].second;
              }
            }
            if (pressed < c.keys.size() && ms >= c.keys[pressed].second &&
                machine->display().pressKey(c.keys[pressed].first)) {
              footerAtThePress = screen.footer;
              invertedAtThePress =
                  screen.keys[static_cast<std::size_t>(c.keys[pressed].first - 1)].inverted;
              ++pressed;
            }
          });
      ASSERT_EQ(pressed, c.keys.size());
      EXPECT_LE(after.displayChangedMs, 300);
      EXPECT_TRUE(shows(after.footerAt300Ms, kCuttingFooter)) << after.footerAt300Ms;
      for (std::size_t k = 0; k < answeredMs.size(); ++k) {
        EXPECT_GE(answeredMs[k], 0) << "press " << k + 1 << " never answered";
        EXPECT_LE(answeredMs[k], kAnsweredWithinMs) << "press " << k + 1;
      }
      EXPECT_TRUE(labelsAmiss.empty()) << "key " << labelsAmiss.front()
                                       << " labelled where it does not act, or the other way";
      EXPECT_EQ(cutsTaken() - cutsBefore, 1u);
      EXPECT_EQ(sewnCount(), sewnBefore);
      EXPECT_EQ(commandsAfter(motorBefore, {"MOVE", "SEW ON", "SINGLE"}), std::vector<std::string>{});
      if (acts) {
        EXPECT_TRUE(inverted) << "no label showed the key taken";
        EXPECT_EQ(currentScreen, c.screenAfter) << machine->display().screen().footer;
      } else {
        EXPECT_TRUE(std::any_of(after.footers.begin(), after.footers.end(), [this](const auto& f) {
          return shows(f, kPressAfterTheCutFooter);
        }));
        EXPECT_FALSE(inverted) << "a label showed a key kept to act later";
        EXPECT_EQ(currentScreen, keyScreen) << machine->display().screen().footer;
        EXPECT_EQ(machine->display().screen().footer, after.footers.front());
        EXPECT_EQ(commandsAfter(motorBefore, {"MOTOR DISABLE"}), std::vector<std::string>{});
        for (std::size_t k = 0; k < 8; ++k) {
          EXPECT_EQ(machine->display().screen().keys[k].lines, keysAtRest[k].lines) << "key " << k + 1;
        }
      }
      if (c.from == From::stopped) {
        ASSERT_TRUE(machine->display().pressKey(7));
        runFor(1000);
        runUntilIdle();
        EXPECT_EQ(currentScreen, kDoneScreen) << machine->display().screen().footer;
      }
      nextCase();
    }
  }
}

// The run's end on heads 16 and 22 (head 22 with its automatic cut), on the link's timing: the
// done screen's labels stand within 0.6 s of the program showing it (its title and eight labels
// on the display's link), and a key pressed half a second after they stand acts (Main Menu: the
// motors off and the main menu), no press taken as a stop.
TEST_F(PanelAnswers, TheDoneScreensKeysComeWithItAndAKeyThenActs) {
  // The label of a key as the display shows it, its two lines joined.
  const auto label = [](const SimKeyLabel& key) {
    std::string text = key.lines[0] + " " + key.lines[1];
    text.erase(std::unique(text.begin(), text.end(),
                           [](char a, char b) { return a == ' ' && b == ' '; }),
               text.end());
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  for (int model : {16, 22}) {
    SCOPED_TRACE("head " + std::to_string(model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(1, 20, 100, 14)));
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    SimDisplayBoard& display = machine->display();
    std::int64_t doneAt = -1, labelsAt = -1, pressedAt = -1;
    Timer look;
    look.setInterval(1);
    look.onTick([&] {
      display.advance();
      const std::int64_t now = tickCount();
      if (doneAt < 0 && currentScreen == kDoneScreen) doneAt = now;
      if (doneAt < 0) return;
      if (labelsAt < 0 && label(display.screen().keys[3]) == "Main Menu") labelsAt = now;
      if (labelsAt >= 0 && pressedAt < 0 && now - labelsAt >= 500 && display.pressKey(4)) {
        pressedAt = now;
      }
    });
    look.setEnabled(true);
    ASSERT_TRUE(display.pressKey(8));
    runFor(1000);
    runUntilIdle();
    for (int k = 0; k < 100 && pressedAt < 0; ++k) runFor(100);
    runUntilIdle();
    look.setEnabled(false);
    ASSERT_GE(doneAt, 0) << "the run never ended";
    ASSERT_GE(labelsAt, 0) << "the done screen's labels never came";
    EXPECT_LE(labelsAt - doneAt, 600);
    ASSERT_GE(pressedAt, 0);
    EXPECT_EQ(currentScreen, kMainScreen) << display.screen().footer;
    EXPECT_FALSE(shows(display.screen().footer, kStopBurstFooter)) << display.screen().footer;
    nextCase();
  }
}

// A frame to the motor board lost on the cable while Cut Thread's cut runs, a key pressed before
// it waiting for the cut (head 22, the only head with a cutter): the fault takes the key with
// it. The screen stays, the key's label shows as before, and nothing moves or sews after it.
TEST_F(PanelAnswers, AFaultWhileTheMachineWorksDropsTheKeyPressedMeanwhile) {
  struct Case {
    const char* what;
    int model;
    bool fromTheStop;  // on the stopped screen (its key 2), else the at-start screen (its key 5)
    int pressed;       // pressed while the cut runs
  };
  const Case cases[] = {
      {"stopped, Resume pressed", 22, true, 7},
      {"stopped, Resume No Tie Off pressed", 22, true, 8},
      {"at the start, Start Sewing pressed", 22, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(c.model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 40, 100, 14)));
    autoTrimCut = 0;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    if (c.fromTheStop) {
      stopOnceSewn(20);
      ASSERT_TRUE(machine->display().pressKey(8));
      runFor(1000);
      runUntilIdle();
      ASSERT_EQ(currentScreen, kStoppedScreen);
    }
    const std::int16_t keyScreen = currentScreen;
    const std::size_t sewnBefore = sewnCount();
    bool pressed = false, faulted = false;
    std::size_t commandsAtTheFault = 0;
    follow(
        c.fromTheStop ? 2 : 5, [this] { runFor(1000); runUntilIdle(); },
        [&](std::int64_t ms) {
          if (!pressed && ms >= 1500) pressed = machine->display().pressKey(c.pressed);
          if (pressed && !faulted && ms >= 3000) {
            machine->motor().faults().writeFailures = 1;
            commandsAtTheFault = machine->motor().commandLog().size();
            faulted = true;
          }
        });
    ASSERT_TRUE(faulted);
    EXPECT_EQ(currentScreen, keyScreen) << machine->display().screen().footer;
    EXPECT_FALSE(machine->display().screen().keys[static_cast<std::size_t>(c.pressed - 1)].inverted);
    EXPECT_EQ(sewnCount(), sewnBefore);
    EXPECT_EQ(commandsAfter(commandsAtTheFault, {"MOVE", "SEW ON"}), std::vector<std::string>{});
    EXPECT_FALSE(machine->motor().moving());
    nextCase();
  }
}

// The keys that have the head, the cutter or the motors act without moving the carriage: Stitch
// Foot Up on the at-start and bobbin screens, Pull Bobbin, Cut Thread and Motors Off on the
// stopped screen. As the key is read the footer says what goes on; the first key pressed
// meanwhile (its label inverted at once) acts once the work is done, a key after it is answered
// with the reason it waits (the cut, seconds long, keeps none: its own test); with no key pressed
// meanwhile the screen's own footer comes back, or the key's next screen is drawn. The motors-off screen comes only once the board has taken
// MOTOR DISABLE and DISENGAGE.
TEST_F(PanelAnswers, AKeyThatHasTheMachineActSaysWhatGoesOnAndTheKeysPressedMeanwhileWait) {
  enum class From { atStart, bobbin, stopped, resumePoint, jog };
  struct Case {
    const char* what;
    int model;
    From from;
    int key;
    const char* footer;
    std::vector<std::pair<int, std::int64_t>> meanwhile;  // pressed this many ms after the key
    std::int16_t screenAfter;
  };
  const Case cases[] = {
      {"Stitch Foot Up at the start", 22, From::atStart, 1, kStitchingFooter, {}, kAtStartScreen},
      {"Stitch Foot Up at the start, then Pull Bobbin", 22, From::atStart, 1, kStitchingFooter,
       {{3, 400}}, kBobbinScreen},
      {"Stitch Foot Up on the bobbin screen, then Move Away", 22, From::bobbin, 5,
       kStitchingFooter, {{8, 400}}, kMovedAwayScreen},
      {"Stitch Foot Up on the bobbin screen", 16, From::bobbin, 5, kStitchingFooter, {},
       kBobbinScreen},
      {"Pull Bobbin", 16, From::atStart, 3, kPullingBobbinFooter, {}, kBobbinScreen},
      {"Motors Off", 22, From::stopped, 5, kMotorsGoingOffFooter, {}, kMotorsOffScreen},
      {"Motors Off", 16, From::stopped, 5, kMotorsGoingOffFooter, {}, kMotorsOffScreen},
      {"Cut Thread on the stopped screen", 22, From::stopped, 2, kCuttingFooter, {},
       kStoppedScreen},
      {"the needle keys on the resume point screen", 16, From::resumePoint, 3,
       kNeedleGoingUpFooter, {}, kBobbinScreen},
      {"the needle keys on the jog screen", 16, From::jog, 3, kNeedleGoingUpFooter, {},
       kBobbinScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(c.model));
    ASSERT_NO_FATAL_FAILURE(readyToSew(c.model, sectionsPattern(2, 40, 100, 14)));
    autoTrimCut = 0;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(c.model)));
    if (c.from == From::stopped || c.from == From::resumePoint || c.from == From::jog) {
      stopOnceSewn(20);
      ASSERT_TRUE(machine->display().pressKey(8));
      runFor(1000);
      runUntilIdle();
      ASSERT_EQ(currentScreen, kStoppedScreen);
      // The stopped screen's key 1 goes to the resume point screen, whose key 7 to the jogs.
      for (const int key : c.from == From::resumePoint ? std::vector<int>{1}
                           : c.from == From::jog       ? std::vector<int>{1, 7}
                                                       : std::vector<int>{}) {
        ASSERT_TRUE(machine->display().pressKey(key));
        runFor(1000);
        runUntilIdle();
      }
      ASSERT_EQ(currentScreen, c.from == From::resumePoint ? kResumePointScreen
                               : c.from == From::jog      ? kJogScreen
                                                          : kStoppedScreen);
    } else if (c.from == From::bobbin) {
      ASSERT_TRUE(machine->display().pressKey(3));
      runFor(1000);
      runUntilIdle();
      ASSERT_EQ(currentScreen, kBobbinScreen);
    }
    const std::int16_t keyScreen = currentScreen;
    std::size_t pressed = 0;
    bool invertedAtOnce = false;
    bool offShownWhileEngaged = false;
    const AfterTheKey after = follow(
        c.key, [this] { runFor(1000); runUntilIdle(); },
        [&](std::int64_t ms) {
          const SimScreen& screen = machine->display().screen();
          if (screen.title.find("MOTORS OFF") != std::string::npos && machine->motor().engaged()) {
            offShownWhileEngaged = true;
          }
          if (pressed > 0 && !invertedAtOnce) {
            const auto& [first, at] = c.meanwhile.front();
            invertedAtOnce = screen.keys[static_cast<std::size_t>(first - 1)].inverted &&
                             ms <= at + kKeyReadAndLineMs;
          }
          if (pressed < c.meanwhile.size() && ms >= c.meanwhile[pressed].second &&
              machine->display().pressKey(c.meanwhile[pressed].first)) {
            ++pressed;
          }
        });
    ASSERT_EQ(pressed, c.meanwhile.size());
    EXPECT_GE(after.displayChangedMs, 0);
    EXPECT_LE(after.displayChangedMs, kKeyReadAndLineMs);
    // The first change is the footer (the next screen may follow it within the bound).
    ASSERT_GE(after.footers.size(), 2u);
    EXPECT_TRUE(shows(after.footers[1], c.footer)) << after.footers[1];
    EXPECT_EQ(currentScreen, c.screenAfter) << machine->display().screen().footer;
    EXPECT_FALSE(offShownWhileEngaged);
    if (!c.meanwhile.empty()) {
      EXPECT_TRUE(invertedAtOnce);
    }
    const bool reasonShown =
        std::any_of(after.footers.begin(), after.footers.end(),
                    [this](const std::string& f) { return shows(f, kKeyKeptAlreadyFooter); });
    EXPECT_EQ(reasonShown, c.meanwhile.size() > 1);
    if (c.screenAfter == keyScreen) {
      EXPECT_EQ(machine->display().screen().footer, after.footers.front());
    }
    if (c.screenAfter == kMotorsOffScreen) {
      EXPECT_FALSE(machine->motor().engaged());
    }
    nextCase();
  }
}

// What the panel and the boards showed and did after a key, each time any of it changed.
struct Look {
  std::int64_t ms = 0;  // since the key
  std::string footer, title, key7;
  bool headRunning = false, moving = false, engaged = false;
  std::size_t cuts = 0, sewn = 0;
  std::int16_t screen = 0;
  auto what() const {
    return std::tie(footer, title, key7, headRunning, moving, engaged, cuts, sewn, screen);
  }
};

class PanelSaysWhatGoesOn : public PanelAnswers {
 protected:
  std::vector<Look> looks;

  // Where a case's key is pressed: the at-start screen, or after a stop part way through the
  // first section (its stopped screen, Motors Off with the carriage pushed by hand, or the
  // resume point screen).
  enum class From { atStart, stopped, motorsOffPushed, resumePoint };
  // A run of two sections on the link's timing of head `model`, brought to `from`.
  void readyFrom(int model, From from, std::int32_t automaticCut) {
    ASSERT_NO_FATAL_FAILURE(readyToSew(model, sectionsPattern(2, 40, 100, 14)));
    autoTrimCut = automaticCut;
    machine->setLinkTiming(SimLinkTiming::realistic(static_cast<std::uint64_t>(model)));
    if (from == From::atStart) return;
    stopOnceSewn(20);
    ASSERT_TRUE(machine->display().pressKey(8));
    runFor(1000);
    runUntilIdle();
    ASSERT_EQ(currentScreen, kStoppedScreen);
    if (from == From::motorsOffPushed) {
      press(5);
      runUntilIdle();
      ASSERT_EQ(currentScreen, kMotorsOffScreen);
      ASSERT_NO_FATAL_FAILURE(push(0.5, 0.5));
    } else if (from == From::resumePoint) {
      press(1);
      runUntilIdle();
      ASSERT_EQ(currentScreen, kResumePointScreen);
    }
  }
  // The cuts the motor board took before the case's key, and when the first after it came.
  std::size_t cutsBeforeTheKey = 0;
  std::int64_t firstCutAt = -1;

  Look lookNow(std::int64_t ms, std::size_t cutsBefore) {
    const SimScreen& panel = machine->display().screen();
    const SimKeyLabel& key7 = panel.keys[6];
    return {ms,
            panel.footer,
            panel.title,
            key7.enabled ? key7.lines[0] : "",
            machine->motor().headRunning(),
            machine->motor().moving(),
            machine->motor().engaged(),
            cutsTaken() - cutsBefore,
            sewnCount(),
            currentScreen};
  }

  // Presses `key` and keeps a look each time something changed, until the key's work is over;
  // `during` is told the ms since the key at each look.
  void watch(int key, const std::function<void(std::int64_t)>& during) {
    looks.clear();
    const std::size_t cutsBefore = cutsTaken();
    follow(key, [this] { runFor(1000); runUntilIdle(); },
           [&](std::int64_t ms) {
             if (during) during(ms);
             Look look = lookNow(ms, cutsBefore);
             if (looks.empty() || looks.back().what() != look.what()) looks.push_back(look);
           });
  }

  // The first look from `fromMs` on where `holds`, or nullptr.
  const Look* firstFrom(std::int64_t fromMs, const std::function<bool(const Look&)>& holds) {
    for (const Look& look : looks) {
      if (look.ms >= fromMs && holds(look)) return &look;
    }
    return nullptr;
  }

  // The footer on the display `ms` after the key.
  std::string footerAt(std::int64_t ms) {
    std::string footer;
    for (const Look& look : looks) {
      if (look.ms > ms) break;
      footer = look.footer;
    }
    return footer;
  }
};

// Whenever the machine works before the operator can go on, the panel says so within
// kKeyReadAndLineMs, on the link's timing, heads 16 and 22: from Start Sewing or Resume to the
// first stitch, a stop pressed then, the head stopping and the automatic cut at a section's
// end, a stop from its key until the stopped screen's keys stand (a key pressed meanwhile was
// pressed to stop, and resumes nothing). The footer that told of the work goes once it ends.
// An encoder answer lost on the cable and asked again leaves no fault in the footer over the
// carriage going to its stitch, and a title lost on the display cable does not leave Motors
// Off over engaged motors.
TEST_F(PanelSaysWhatGoesOn, WhileTheMachineWorksOnItsOwnThePanelSaysWhat) {
  // The moment a stop key was pressed, within the case.
  std::int64_t stopAt = -1;
  bool resumePressed = false;
  // The STOPs the motor board took before the case's key, and when the first after it came.
  std::size_t stopsBeforeTheKey = 0;
  std::int64_t stopsSeenAt = -1;
  // Bytes the motor board sends that are lost on the cable: the answers of two readings.
  constexpr int kLostAnswersBytes = 34;
  const auto stopsTaken = [this] {
    const std::vector<std::string>& log = machine->motor().commandLog();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), std::string("STOP")));
  };
  struct Case {
    const char* what;
    From from;
    int key;
    std::function<void()> arm;                      // faults struck from the key on
    std::function<void(std::int64_t)> during;       // keys pressed meanwhile
    std::function<void()> check;
  };
  const auto pressStopAt = [&](std::int64_t at) {
    return [&, at](std::int64_t ms) {
      if (stopAt < 0 && ms >= at && machine->display().pressKey(3)) stopAt = ms;
    };
  };
  // The start said so from the key on, and the sewing screen's own footer is back as the head
  // starts the first stitch; the run sews on to its end.
  const auto startedThenSewnOn = [&] {
    EXPECT_TRUE(shows(footerAt(kKeyReadAndLineMs), kStartingFooter)) << footerAt(kKeyReadAndLineMs);
    const Look* first = firstFrom(0, [](const Look& l) { return l.headRunning; });
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(shows(first->footer, "Any key stops")) << first->ms << " ms: " << first->footer;
    EXPECT_EQ(currentScreen, kDoneScreen);
  };
  // A jog whose moves the board refuses stops on it and reads the carriage until it stands;
  // the answers to its first readings are lost, and a key comes meanwhile.
  const auto refuseTheJogsMoves = [this] { machine->motor().faults().refuseMovesFrame = 1; };
  const auto keyAsTheStoppedJogIsRead = [&](std::int64_t ms) {
    if (stopsSeenAt < 0 && stopsTaken() > stopsBeforeTheKey) {
      stopsSeenAt = ms;
      machine->motor().faults().dropSentBytes = kLostAnswersBytes;
    }
    if (stopAt < 0 && stopsSeenAt >= 0 && ms >= stopsSeenAt + 60 &&
        machine->display().pressKey(3)) {
      stopAt = ms;
    }
  };
  // The key was answered as it was read, though the carriage was still being read; the jog's
  // screen stays.
  const auto stoppingSaidAtOnce = [&](std::int16_t screen) {
    return [&, screen] {
      ASSERT_GE(stopAt, 0);
      EXPECT_TRUE(shows(footerAt(stopAt + kKeyReadAndLineMs), kStoppingFooter))
          << footerAt(stopAt + kKeyReadAndLineMs);
      EXPECT_EQ(currentScreen, screen);
      EXPECT_FALSE(machine->motor().moving());
    };
  };
  const Case cases[] = {
      {"Start Sewing", From::atStart, 8, {}, {}, startedThenSewnOn},
      {"Resume", From::stopped, 7, {}, {}, startedThenSewnOn},
      {"Start Sewing, stopped a second later", From::atStart, 8, {}, pressStopAt(1000),
       [&] {
         ASSERT_GE(stopAt, 0);
         EXPECT_TRUE(shows(footerAt(stopAt + kKeyReadAndLineMs), kStoppingFooter))
             << footerAt(stopAt + kKeyReadAndLineMs);
         EXPECT_EQ(sewnCount(), 0u);
         EXPECT_EQ(currentScreen, kStoppedScreen);
         EXPECT_TRUE(shows(machine->display().screen().footer, "Choose how to go on"))
             << machine->display().screen().footer;
       }},
      {"the automatic cut at the section's end", From::atStart, 8, [] { autoTrimCut = -1; }, {},
       [&] {
         const Look* sewing = firstFrom(0, [](const Look& l) { return l.headRunning; });
         ASSERT_NE(sewing, nullptr);
         const Look* headOff = firstFrom(sewing->ms, [](const Look& l) { return !l.headRunning; });
         const Look* cut = firstFrom(0, [](const Look& l) { return l.cuts > 0; });
         ASSERT_NE(headOff, nullptr);
         ASSERT_NE(cut, nullptr);
         EXPECT_LT(headOff->ms, cut->ms);
         EXPECT_TRUE(shows(footerAt(headOff->ms + kKeyReadAndLineMs), kAutoCutFooter))
             << footerAt(headOff->ms + kKeyReadAndLineMs);
         // Once the cutter works a key no longer stops at once: the footer says so.
         EXPECT_TRUE(shows(cut->footer, kStopsAfterTheCutFooter)) << cut->footer;
         const Look* sewingOn = firstFrom(cut->ms, [](const Look& l) { return l.headRunning; });
         ASSERT_NE(sewingOn, nullptr);
         EXPECT_TRUE(shows(sewingOn->footer, "Any key stops")) << sewingOn->footer;
         EXPECT_EQ(currentScreen, kDoneScreen);
       }},
      {"a stop, Resume pressed while it goes on", From::atStart, 8, {},
       [&](std::int64_t ms) {
         if (stopAt < 0 && sewnCount() >= 20 && machine->display().pressKey(3)) stopAt = ms;
         if (stopAt >= 0 && !resumePressed && ms >= stopAt + 600) {
           resumePressed = machine->display().pressKey(7);
         }
       },
       [&] {
         ASSERT_GE(stopAt, 0);
         ASSERT_TRUE(resumePressed);
         EXPECT_TRUE(shows(footerAt(stopAt + kKeyReadAndLineMs), kStoppingFooter))
             << footerAt(stopAt + kKeyReadAndLineMs);
         // The stopped screen's keys came only with its own footer, or with the footer that
         // says a press still counts as the stop (Resume, read as a stop, came less than
         // kStopBurstGapMs before them).
         const Look* keys = firstFrom(stopAt, [](const Look& l) {
           return onTheDisplay(l.key7).find("RESUME") != std::string::npos;
         });
         ASSERT_NE(keys, nullptr);
         EXPECT_GT(keys->ms, stopAt + 600);
         EXPECT_TRUE(shows(keys->footer, "Choose how to go on") ||
                     shows(keys->footer, kStopBurstFooter))
             << keys->footer;
         EXPECT_EQ(firstFrom(stopAt + 600, [](const Look& l) { return l.headRunning; }), nullptr);
         EXPECT_EQ(currentScreen, kStoppedScreen);
         EXPECT_TRUE(shows(machine->display().screen().footer, "Choose how to go on"))
             << machine->display().screen().footer;
       }},
      {"Nearest Stitch, an encoder answer lost and asked again", From::motorsOffPushed, 8,
       [this] {
         // Motors on, the counters set from the encoders, then the jog's own reading is lost.
         machine->motor().faults().loseFrameWith = "RP";
         machine->motor().faults().loseFrameAfter = 2;
       },
       {},
       [&] {
         // The answer was lost and its question asked again at once: the lost answer cost a
         // frame, and no fault was shown.
         EXPECT_TRUE(machine->motor().faults().loseFrameWith.empty());
         const Look* fault =
             firstFrom(0, [&](const Look& l) { return shows(l.footer, kNoPositionFooter); });
         EXPECT_EQ(fault, nullptr) << fault->ms << " ms";
         const Look* moving = firstFrom(0, [](const Look& l) { return l.moving; });
         ASSERT_NE(moving, nullptr);
         for (const Look& look : looks) {
           if (look.moving) {
             EXPECT_TRUE(shows(look.footer, kGoingToStitchFooter))
                 << look.ms << " ms: " << look.footer;
           }
         }
         EXPECT_EQ(currentScreen, kResumePointScreen);
       }},
      {"Nearest Stitch, its moves refused and the readings after its STOP lost: a key then",
       From::motorsOffPushed, 8, refuseTheJogsMoves, keyAsTheStoppedJogIsRead,
       stoppingSaidAtOnce(kMotorsOffScreen)},
      {"Move Away, its moves refused and the readings after its STOP lost: a key then",
       From::atStart, 8,
       [&] {
         press(3);
         runUntilIdle();
         ASSERT_EQ(currentScreen, kBobbinScreen);
         refuseTheJogsMoves();
       },
       keyAsTheStoppedJogIsRead, stoppingSaidAtOnce(kBobbinScreen)},
      {"Nearest Stitch, its title lost on the display cable", From::motorsOffPushed, 8,
       [this] {
         machine->display().faults().loseFrameWith = onTheDisplay(kNearestStitchTitle);
       },
       {},
       [&] {
         EXPECT_TRUE(machine->display().faults().loseFrameWith.empty());
         const Look* offOverEngaged = firstFrom(0, [](const Look& l) {
           return l.engaged && l.title.find("MOTORS OFF") != std::string::npos;
         });
         EXPECT_EQ(offOverEngaged, nullptr) << offOverEngaged->ms << " ms";
         EXPECT_EQ(currentScreen, kResumePointScreen);
       }},
  };
  for (int model : {16, 22}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      ASSERT_NO_FATAL_FAILURE(readyFrom(model, c.from, 0));
      stopAt = -1;
      resumePressed = false;
      stopsBeforeTheKey = stopsTaken();
      stopsSeenAt = -1;
      if (c.arm) c.arm();
      watch(c.key, c.during);
      c.check();
      nextCase();
    }
  }
}

// A key pressed while the machine goes on its own is answered within kKeyReadAndLineMs with
// what it does, and the footer says what a key would do meanwhile; heads 16 and 22 on the
// link's timing. Nearest Stitch pressed twice 300 ms apart: the second press stops the trip,
// the panel says so at once, and Motors Off comes back saying a key stopped it, the resume
// point as it was. Trace Forward's Stop: the footer says the carriage stops until the resume
// point screen stands. The automatic cut: while the cutter works the footer says a key stops
// after the cut, and a key then says at once that the stop comes after the cut, which is made
// whole with nothing sewn after it.
TEST_F(PanelSaysWhatGoesOn, AKeyWhileTheMachineGoesOnItsOwnSaysWhatItDoes) {
  // A display line on the link, with the wait for the frame before it.
  constexpr std::int64_t kLineMs = 120;
  std::int64_t secondAt = -1, secondReadAt = -1;  // the key pressed meanwhile, and its reading
  bool secondArrived = false;
  std::size_t sewnAtTheKey = 0;
  std::int32_t resumeBefore = 0;
  struct Case {
    const char* what;
    From from;
    int key;
    std::function<void(std::int64_t)> during;
    std::function<void()> check;
    std::int64_t motorAnswersLateMs = 0;  // from before the key
  };
  const auto pressAt = [&](int key, const std::function<bool(std::int64_t)>& when) {
    return [&, key, when](std::int64_t ms) {
      if (secondAt >= 0 || !when(ms)) return;
      sewnAtTheKey = sewnCount();
      if (machine->display().pressKey(key)) secondAt = ms;
    };
  };
  // The footer stood from within kKeyReadAndLineMs of the key pressed meanwhile.
  const auto answeredAtOnce = [&](const char* footer) {
    ASSERT_GE(secondAt, 0);
    EXPECT_TRUE(shows(footerAt(secondAt + kKeyReadAndLineMs), footer))
        << footerAt(secondAt + kKeyReadAndLineMs);
  };
  const Case cases[] = {
      {"Resume Sewing on the resume point screen, a stop 100 ms in", From::resumePoint, 8,
       pressAt(3, [](std::int64_t ms) { return ms >= 100; }),
       [&] {
         // Read while the sewing screen is drawn, not once its last line stands.
         answeredAtOnce(kStoppingFooter);
         EXPECT_EQ(sewnCount(), sewnAtTheKey);
         EXPECT_FALSE(machine->motor().headRunning());
       }},
      {"Nearest Stitch pressed again 300 ms later", From::motorsOffPushed, 8,
       pressAt(8, [](std::int64_t ms) { return ms >= 300; }),
       [&] {
         // The second press comes while the motors are engaged and the carriage read, steps
         // that read no key yet: it is answered as it is read.
         ASSERT_GE(secondReadAt, 0);
         std::cout << "[ nearest  ] head " << headModel()
                   << ": second press read " << secondReadAt - secondAt << " ms after it\n";
         EXPECT_TRUE(shows(footerAt(secondReadAt + kLineMs), kStoppingFooter))
             << footerAt(secondReadAt + kLineMs);
         EXPECT_EQ(currentScreen, kMotorsOffScreen);
         EXPECT_NE(machine->display().screen().title.find("MOTORS OFF"), std::string::npos);
         EXPECT_TRUE(shows(machine->display().screen().footer, kStoppedByAKeyFooter))
             << machine->display().screen().footer;
         EXPECT_FALSE(machine->motor().engaged());
         EXPECT_EQ(resumeStitch, resumeBefore);
       }},
      {"Trace Forward, its Stop a second in", From::resumePoint, 5,
       pressAt(3, [this](std::int64_t ms) { return ms >= 1000 && machine->motor().moving(); }),
       [&] {
         answeredAtOnce(kStoppingFooter);
         // The footer said so until the resume point screen stood.
         const Look* back = firstFrom(secondAt, [this](const Look& l) {
           return l.screen == kResumePointScreen && !shows(l.footer, kStoppingFooter);
         });
         ASSERT_NE(back, nullptr);
         for (const Look& look : looks) {
           if (look.ms >= secondAt + kKeyReadAndLineMs && look.ms < back->ms) {
             EXPECT_TRUE(shows(look.footer, kStoppingFooter)) << look.ms << " ms: " << look.footer;
           }
         }
         EXPECT_EQ(currentScreen, kResumePointScreen);
         EXPECT_FALSE(machine->motor().moving());
       }},
      {"Jog, a key while the carriage is read with the answers 500 ms late",
       From::resumePoint, 7,
       pressAt(1, [](std::int64_t ms) { return ms >= 150; }),
       [&] {
         // The key stopped the reading: the screen stays, and once the carriage stands the
         // footer no longer says it is stopping.
         ASSERT_GE(secondAt, 0);
         EXPECT_EQ(currentScreen, kResumePointScreen);
         EXPECT_TRUE(shows(machine->display().screen().footer, kStoppedByAKeyFooter))
             << machine->display().screen().footer;
       },
       500},
      {"the automatic cut, a key a second into the cut", From::atStart, 8,
       pressAt(3, [this](std::int64_t) { return firstCutAt >= 0 && tickCount() - firstCutAt >= 1000; }),
       [&] {
         const Look* cut = firstFrom(0, [](const Look& l) { return l.cuts > 0; });
         ASSERT_NE(cut, nullptr);
         EXPECT_TRUE(shows(cut->footer, kStopsAfterTheCutFooter)) << cut->footer;
         answeredAtOnce(kStoppingAfterTheCutFooter);
         EXPECT_EQ(currentScreen, kStoppedScreen);
         EXPECT_EQ(cutsTaken() - cutsBeforeTheKey, 1u);
         EXPECT_EQ(sewnCount(), sewnAtTheKey);
       }},
  };
  for (int model : {16, 22}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      installSewingTrace();
      ASSERT_NO_FATAL_FAILURE(readyFrom(model, c.from, c.from == From::atStart ? -1 : 0));
      secondAt = -1;
      resumeBefore = resumeStitch;
      cutsBeforeTheKey = cutsTaken();
      firstCutAt = -1;
      secondReadAt = -1;
      secondArrived = false;
      machine->motor().faults().sendDelayMs = c.motorAnswersLateMs;
      watch(c.key, [&](std::int64_t ms) {
        if (firstCutAt < 0 && cutsTaken() > cutsBeforeTheKey) firstCutAt = tickCount();
        // The key's bytes came over the cable, then were read.
        if (secondAt >= 0 && secondReadAt < 0) {
          const bool waiting = machine->display().bytesWaiting() > 0;
          if (waiting) secondArrived = true;
          if (secondArrived && !waiting) secondReadAt = ms;
        }
        c.during(ms);
      });
      c.check();
      nextCase();
    }
  }
}

// While a key's jog moves the carriage (Move Away on the bobbin screen, Return to Work,
// Nearest Stitch on Motors Off), heads 16 and 22 on the link's timing, every key stops it, and
// every label on the display says so: none offers what the screen's key does at rest. A jog
// stopped by a second press leaves its screen with its own labels again.
TEST_F(PanelSaysWhatGoesOn, WhileAKeysJogMovesTheCarriageEveryLabelSaysStop) {
  struct Case {
    const char* what;
    From from;
    std::int16_t screen;       // the screen the jog's key is pressed on
    int stopAfterMs;           // a second press stops the jog that long into its move (0: none)
    const char* ownLabel;      // its key 8's label at rest, without blanks
  };
  const Case cases[] = {
      {"Move Away", From::atStart, kBobbinScreen, 0, nullptr},
      {"Move Away, stopped", From::atStart, kBobbinScreen, 200, "MOVEAWAY"},
      {"Return to Work", From::atStart, kMovedAwayScreen, 0, nullptr},
      {"Nearest Stitch", From::motorsOffPushed, kMotorsOffScreen, 0, nullptr},
      {"Nearest Stitch, stopped", From::motorsOffPushed, kMotorsOffScreen, 200,
       "NEARESTSTITCH"},
  };
  for (int model : {16, 22}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", head " + std::to_string(model));
      ASSERT_NO_FATAL_FAILURE(readyFrom(model, c.from, 0));
      if (c.screen != kMotorsOffScreen) {
        press(3);
        runUntilIdle();
        ASSERT_EQ(currentScreen, kBobbinScreen);
      }
      if (c.screen == kMovedAwayScreen) {
        press(8);
        runUntilIdle();
        ASSERT_EQ(currentScreen, kMovedAwayScreen);
      }
      int lookedWhileMoving = 0;
      std::vector<std::string> offered;
      bool stopPressed = false;
      follow(8, [this] { runFor(1000); runUntilIdle(); },
             [&](std::int64_t ms) {
               if (!machine->motor().moving()) return;
               if (++lookedWhileMoving >= c.stopAfterMs && c.stopAfterMs > 0 && !stopPressed) {
                 stopPressed = machine->display().pressKey(8);
               }
               for (const SimKeyLabel& key : machine->display().screen().keys) {
                 std::string label = onTheDisplay(key.lines[0] + key.lines[1]);
                 std::erase(label, ' ');
                 if (key.enabled && !label.empty() && label != "STOP") {
                   offered.push_back(std::to_string(ms) + " ms: " + label);
                 }
               }
             });
      EXPECT_GT(lookedWhileMoving, 0) << "the carriage never moved";
      EXPECT_TRUE(offered.empty()) << offered.front();
      if (c.ownLabel != nullptr) {
        ASSERT_TRUE(stopPressed);
        EXPECT_EQ(currentScreen, c.screen);
        const SimKeyLabel& key8 = machine->display().screen().keys[7];
        EXPECT_TRUE(key8.enabled);
        std::string label = onTheDisplay(key8.lines[0] + key8.lines[1]);
        std::erase(label, ' ');
        EXPECT_EQ(label, c.ownLabel);
      }
      nextCase();
    }
  }
}

}  // namespace
}  // namespace farnolia
