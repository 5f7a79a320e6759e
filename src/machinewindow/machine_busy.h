#pragma once

// While a key action of the display board, the self test or the animation runs, the windows'
// events still run (the action pumps them). Every such action holds a MachineBusyScope: the
// machine window's actions wait until it has finished, and a close (or leaving the remote
// display, or quitting) first asks it to stop and goes on once it has.
//
// The stop checks: everything that moves the carriage asks carriageStopAsked() between two
// moves and writes no further move once it answers true.

#include <cstdint>

namespace farnolia {

bool machineBusy();
// Marks the machine busy for its lifetime (nested scopes allowed). The outermost scope begins an
// action: a stop asked before it (left by an earlier action, or asked while nothing ran) is
// forgotten as it begins.
class MachineBusyScope {
 public:
  MachineBusyScope();
  ~MachineBusyScope();
  MachineBusyScope(const MachineBusyScope&) = delete;
  MachineBusyScope& operator=(const MachineBusyScope&) = delete;
};

// Asks whatever runs to stop: a close of the window, leaving the remote display, quitting, or a
// key pressed while the carriage moves for an action of a screen whose keys are not stop keys.
// Holds until the last busy scope ends (so a run stopped at one step does not start the next);
// nothing while nothing runs.
void requestMachineStop();
bool machineStopRequested();

// The machine window leaves the machine (its close, Stop Remote Display, quitting): from the
// ask until it has left, or has given up waiting for the machine to stand, a key of the display
// board starts nothing and only asks what runs to stop, and a key kept to act after the work
// under way goes with it. Scopes may overlap (the wait for the machine to stand, the leave's
// own steps, which pump events).
// With the remote display on, the panel says so as the leave is asked (showTheDisplayGoingOff):
// its keys are held back and blanked, for none acts as its label says any more, and the footer
// says that the display goes off (a stop the leave asks of a run says so on the stopped
// screen, once the STOP has gone to the board). A leave given up, the remote display still on,
// draws the screen shown whole again once the machine is at rest.
class LeavingTheMachineScope {
 public:
  LeavingTheMachineScope();
  ~LeavingTheMachineScope();
  LeavingTheMachineScope(const LeavingTheMachineScope&) = delete;
  LeavingTheMachineScope& operator=(const LeavingTheMachineScope&) = delete;
};
bool leavingTheMachine();
// The footer while the window leaves the machine, until the idle screen says the display is off.
inline constexpr const char* kDisplayGoingOffFooter = "DISPLAY GOING OFF";
// While the window leaves the machine with the remote display on, the machine at rest: the keys
// blanked (held back from the ask on), and the footer saying the display goes off (only the
// footer once they are blank, as over the stopped screen a stop drew meanwhile). Nothing while
// a frame is on the link or the machine works: the leave's next step, or the end of the work,
// calls it again.
void showTheDisplayGoingOff();

// Reads a key waiting on the display board: on the screens whose keys stop what runs (sewing,
// tracing, the program trace) it runs the key's action as the table says; on any other screen
// a key only stops the carriage. Then answers whether a stop was asked (the stop key of the
// run, a fault of the link, or requestMachineStop).
bool carriageStopAsked();
// Whether a stop is asked (as carriageStopAsked answers), without reading a key.
bool machineStopAsked();
// Reads a waiting key as carriageStopAsked does, without answering (for waits that go on until
// the carriage stands anyway). Where the work under way has its own rule for the keys (kept for
// after it, or each one its stop: KeysOnlyStopScope), the key follows that rule.
void pollStopKeys();

// The machine's one wait. Every pause while the machine works (the head's own times, a settle,
// the time a board is given, the beeps) goes through one of the two below, and so does every
// wait of the link for a board's answer (installMachineWaits): the keys are read meanwhile, every
// kKeyLookMs (kKeyLookWhileWaitingOnMs in a wait a stop does not end), as pollStopKeys reads
// them, and the windows stay live. A bare sleep or pause in the machine's folders would be a wait
// in which a stop is not seen (a test holds to this). A wait for an answer ends on a stop asked
// meanwhile: an answer lost on the cable never holds the STOP back.
inline constexpr std::int64_t kKeyLookMs = 10;
inline constexpr std::int64_t kKeyLookWhileWaitingOnMs = 50;
// Waits ms on the clock, reading keys; false as soon as a stop is asked (the rest of the wait
// is skipped).
bool waitUnlessStopped(std::int64_t ms);
// Waits the whole ms reading keys (a stop asked meanwhile is answered and left for the caller):
// the machine's own time that must run out whatever is pressed (the head stopping after SEW
// OFF, a stitch being made, a step of the cut). sayAStopComes: a stop key of the sewing screen
// read meanwhile shows at once that the stop comes once the wait is over (showTheStopComing);
// not where a stop is under way already, whose stopped screen follows its footer.
void waitReadingKeys(std::int64_t ms, bool sayAStopComes = false);
// Hands the machine link these waits for its own pauses and answer waits (see
// MachineWaits in machinelink/wire_protocol.h).
void installMachineWaits();

}  // namespace farnolia
