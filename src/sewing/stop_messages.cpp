#include "sewing/sewing_loop_steps.h"

// What the panel says of a stop: that it comes, and once stopped why the run stopped (the
// 8-series head's own report, read once it is off, and the footer of a fault the run's writer
// or a step found).

#include <optional>
#include <string>
#include <utility>

#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/text_layout.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinewindow/machine_busy.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/move_writer.h"
#include "sewing/run_stop.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"

namespace farnolia {

namespace {

constexpr const char* kStalledMessage = "SEWING STALLED";

}  // namespace

// A stop key read while the machine waits on the sewing screen: the footer says the stop comes.
void showTheStopComing() {
  if (currentScreen != kSewingScreen || !stopAskedFor(StopCause::key)) return;
  const std::string& shown = frontPanel.footerShown();
  if (shown == kStoppingFooter || shown == kStoppingAfterTheCutFooter) return;
  // A key read while the cutter works: the stop comes once the cut is done.
  if (shown == kStopsAfterTheCutFooter) {
    frontPanel.changeFooterText(kStoppingAfterTheCutFooter);
    return;
  }
  frontPanel.showWhatGoesOn(kStoppingFooter);
}

const char* footerOnceTheCarriageStands(bool answered, const char* stopping) {
  if (!isEightSeries() || leavingTheMachine()) return answered ? kStopTakenFooter : stopping;
  return answered ? kStopBurstFooter : kCheckingTheHeadFooter;
}

const char* footerAnsweringAKeyOver(const std::string& shown) {
  // During the head's check a key kept for after it is answered KEYS AFTER THE CHECK: a press
  // taken as the stop says so.
  constexpr std::pair<const char*, const char*> kTurns[] = {
      {kStoppingFooter, kStopTakenFooter}, {kCheckingTheHeadFooter, kStopBurstFooter}};
  for (const auto& [before, after] : kTurns) {
    if (shown == before) return after;
    if (shown == after) return before;
  }
  return nullptr;
}

std::string headStopMessage() {
  const Bernina820& head = headState;
  if (head.Bobbin == 0 || head.ThreadBreak == 0) return "CHECK THREAD/BOBBIN ";
  if (head.Runstate == 0) return kStalledMessage;
  if (head.Failed == 1) return "CHECK CONNECTION";
  return "";
}

std::string headStopMessageAfterHeadOff(bool stalledBefore) {
  const Bernina820& head = headState;
  if (head.Bobbin == 0 || head.ThreadBreak == 0) return "CHECK THREAD/BOBBIN ";
  if (stalledBefore) return kStalledMessage;
  if (head.Failed == 1) return "CHECK CONNECTION";
  return "";
}

// Whether the 8-series head stopped the run: it said it was not running while it was to sew
// (not before it spun up). Taken before the head is switched off. A status read while the head
// was off, before a resume started it, says not running too: that is no stall.
bool stalledBeforeTheStop() {
  return isEightSeries() && stopAskedFor(StopCause::headNotRunning);
}

// A pause of the stop's work: the keys pressed meanwhile are read as stops, and answered at
// once (answerAKeyWhileTheStopGoesOn).
void pauseReadingStopKeys(std::int64_t ms) { waitReadingKeys(ms); }

namespace {

// The 8-series head's report, once it is off: needle up, then its status, which names the fault
// that stopped the run ("" when the operator stopped it).
std::string eightSeriesStopMessage(bool stalledBefore) {
  needleUp();
  pauseReadingStopKeys(300);
  queryHead();
  pauseReadingStopKeys(300);
  return headStopMessageAfterHeadOff(stalledBefore);
}

// The head's fault in the title of the stopped screen, with three beeps ("": none).
void showHeadFault(const std::string& message) {
  if (message.empty()) return;
  sendDisplayCommand("HEADER TEXT", centerText(message, static_cast<int>(message.size())));
  beepTimes(3);
}

}  // namespace

void showTheHeadsStopFault(bool stalledBefore, const std::function<void()>& meanwhile) {
  const std::string message = isEightSeries() ? eightSeriesStopMessage(stalledBefore) : "";
  if (meanwhile) meanwhile();
  // The check found what stopped the run: a key kept meanwhile goes, the stopped screen's word
  // first.
  if (!message.empty()) dropTheKeyKeptPastTheStop();
  showHeadFault(message);
}

void keepKeysOverTheCheck(std::optional<KeysKeptPastTheStopScope>& keys) {
  if (!isEightSeries() || leavingTheMachine() || !machineBusy()) return;
  if (currentScreen != kStoppedScreen || !frontPanel.keysHeld()) return;
  keys.emplace(
      [] {
        const char* answer = footerAnsweringAKeyOver(frontPanel.footerShown());
        frontPanel.showWhatGoesOn(answer != nullptr ? answer : kStopBurstFooter);
      },
      kKeysAfterTheCheckFooter);
}

// The red backlight and a footer saying why the run stopped, over the stopped screen's own.
void showStopReason(const char* footer) {
  if (footer == nullptr) return;
  dropTheKeyKeptPastTheStop();
  frontPanel.setBackLight("red");
  frontPanel.changeFooterText(footer);
}

// The footer of what stopped the run's writer (none for a stop that was asked, and for a limit
// switch, whose footer tells the way off it).
const char* writerFaultFooter(WriterFault fault) {
  switch (fault) {
    case WriterFault::refused:
      return kFrameRefusedFooter;
    case WriterFault::noAnswer:
      return kNoPositionFooter;
    case WriterFault::offThePath:
      return kOffThePathFooter;
    case WriterFault::dropped:
      return kNotArrivedFooter;
    case WriterFault::none:
    case WriterFault::stopAsked:
    case WriterFault::onLimitSwitch:
      break;
  }
  return nullptr;
}

}  // namespace farnolia
