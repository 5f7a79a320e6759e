#pragma once

// Whether a stop of what runs on the machine (a sewing run, the program trace, a jog) is asked,
// and why. Everything that asks one asks it here: a key of the display board, the 8-series
// head's status, a fault of the link to the boards, a fault the run itself met. The stop that
// is made takes it up (every cause asked so far is answered by that stop). A stop belongs to
// the action it was asked in: one that nothing took up is forgotten as the next action begins
// (a fresh start from a key, any outermost MachineBusyScope). Nothing else clears it: a run
// that is stopping, stopped or done leaves no stop asked behind it, and none is lost on the way.
//
// A close of the machine window, leaving the remote display and quitting ask through
// requestMachineStop instead: theirs holds until the action under way has ended.

#include <cstdint>

namespace farnolia {

// 1 while a stop is asked, 0 otherwise: read only, changed through the functions below.
extern const std::int16_t& faultFlag;

enum class StopCause : std::uint8_t {
  key = 1,              // a key of the display board (on the sewing screen every key stops)
  headNotRunning = 2,   // the 8-series head said it is not running while it was to sew, with
                        // thread and bobbin in order
  headFault = 4,        // the 8-series head: thread, bobbin, or the head failed
  linkFault = 8,        // a frame not written, a reconnect of the boards, a display error
  runFault = 16,        // the run's own: a frame refused, a limit switch, the area's edge, a
                        // head start refused, an error inside a key action
};

void askStop(StopCause cause);
bool stopAskedFor(StopCause cause);

// The causes a stop answers.
class StopCauses {
 public:
  StopCauses() = default;
  explicit StopCauses(std::uint8_t bits) : bits_(bits) {}
  bool has(StopCause cause) const { return (bits_ & static_cast<std::uint8_t>(cause)) != 0; }
  bool any() const { return bits_ != 0; }

 private:
  std::uint8_t bits_ = 0;
};

// The stop is being made: every cause asked so far is answered by it, and none is left asked.
// Answers the causes.
StopCauses takeUpStop();
// The head's word that it is not running, given before it spun up, is no reason to stop; any
// other cause stays asked.
void forgetHeadNotRunning();
// A fault the head reported, forgotten before it is asked again.
void forgetHeadFault();
// A fresh start from a key: a stop asked before it, that no stop took up, is forgotten.
void clearStopForFreshStart();

}  // namespace farnolia
