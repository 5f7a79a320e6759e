#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace farnolia {

// Milliseconds on a monotonic clock (virtual time while the fake clock is in use).
std::int64_t tickCount();

// A fixed pause that holds the thread: no input, no timer ticks and no other window events run
// meanwhile (timers that fell due fire at the next pumpEvents), so nothing the user or a timer
// starts can come in the middle of it. Only what shows the machine keeps up: the windows
// repaint what was changed, and the pause watches (below) look at the boards, every
// kHeldPauseLookMs. With the fake clock it moves virtual time forward, then runs the watches
// and the repaints once. Waits that must keep the windows responsive loop on pumpEvents.
void sleepMs(std::int64_t ms);
inline constexpr std::int64_t kHeldPauseLookMs = 20;

// While it exists, `look` runs inside every held pause (sleepMs) of the program, as above: a
// window that shows what the machine does (the simulated boards' panel) refreshes itself from
// it, where its own timer cannot run. `look` must not pump events or pause.
class HeldPauseWatch {
 public:
  explicit HeldPauseWatch(std::function<void()> look);
  ~HeldPauseWatch();
  HeldPauseWatch(const HeldPauseWatch&) = delete;
  HeldPauseWatch& operator=(const HeldPauseWatch&) = delete;

 private:
  std::function<void()> look_;
};

// A fixed pause during which the windows stay live: events are processed and timers run (the
// machine's pauses, so that the panel and the windows repaint while the head or the carriage
// is given its time).
void pauseWithEvents(std::int64_t ms);

// Processes pending window events and runs the timers that are due. With the fake clock,
// every call also moves virtual time forward by the pump step (1 ms unless changed), so a
// loop that pumps until a tick count is reached always ends.
void pumpEvents();

// A timer on the program's clock; its handler runs from the event loop (pumpEvents, a modal
// window, a message box). Repeating by default; a one-shot timer disables itself before its
// handler runs. An interval of 0 never ticks, as with an idle timer control.
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void setInterval(std::int64_t ms);   // restarts the count when enabled
  std::int64_t interval() const;
  void setEnabled(bool enabled);       // enabling a stopped timer starts a fresh interval
  bool isEnabled() const;
  void setSingleShot(bool singleShot);
  bool isSingleShot() const;
  void onTick(std::function<void()> handler);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Virtual time for tests: sleeping and pumping move it at once, and pumping fires the fake
// timers that fall due, in order of their due time. Turn it on before creating timers.
void useFakeClock(bool on);
bool fakeClockInUse();
// How far one pumpEvents moves virtual time (fake clock only).
void setFakePumpStepMs(std::int64_t ms);
// Moves virtual time forward by ms, firing due timers on the way (fake clock only).
// Timer handlers run without window events being processed in between.
void advanceFakeClock(std::int64_t ms);

}  // namespace farnolia
