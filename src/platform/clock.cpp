#include "platform/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

namespace farnolia {

struct Timer::Impl {
  std::int64_t interval = 0;
  bool enabled = false;
  bool singleShot = false;
  std::function<void()> handler;

  // Set when the timer was started while the fake clock was in use.
  bool armedOnFakeClock = false;
  std::int64_t dueAt = 0;
  std::uint64_t armOrder = 0;

  std::unique_ptr<QTimer> qtTimer;

  void arm();
  void disarm();
  void fire();
};

namespace {

constexpr std::int64_t kFakeClockStart = 100000;
// On the fake clock a wait pumps once a virtual millisecond, and a test pumps millions of times:
// asking the system for its events (a poll of the event loop's sources) at each pump was most
// of the tests' time. Posted events (queued calls, events from other threads) are delivered at
// every pump; the window system's events and the sockets' are looked at this often in virtual
// time.
constexpr std::int64_t kFakeClockSystemLookMs = 16;

struct ClockState {
  bool fake = false;
  std::int64_t fakeNow = kFakeClockStart;
  std::int64_t pumpStep = 1;
  // When a pump last processed every kind of event (virtual time).
  std::int64_t systemLookedAt = -1;
  std::uint64_t nextArmOrder = 0;
  std::vector<Timer::Impl*> timers;
  std::vector<const std::function<void()>*> pauseWatches;
  bool inPauseWatches = false;
};

ClockState& state() {
  static ClockState s;
  return s;
}

std::chrono::steady_clock::time_point processStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}
// Taken at load time so that real ticks count from the start of the program.
const auto kProcessStartAtLoad = processStart();

void runHandler(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "timer handler failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "timer handler failed\n");
  }
}

Timer::Impl* nextDueFakeTimer(std::int64_t until) {
  Timer::Impl* next = nullptr;
  for (Timer::Impl* t : state().timers) {
    if (!t->enabled || !t->armedOnFakeClock || t->interval <= 0 || t->dueAt > until) continue;
    if (!next || t->dueAt < next->dueAt ||
        (t->dueAt == next->dueAt && t->armOrder < next->armOrder)) {
      next = t;
    }
  }
  return next;
}

}  // namespace

void Timer::Impl::arm() {
  if (!enabled || interval <= 0) {
    disarm();
    return;
  }
  armedOnFakeClock = state().fake;
  if (armedOnFakeClock) {
    if (qtTimer) qtTimer->stop();
    dueAt = state().fakeNow + interval;
    armOrder = state().nextArmOrder++;
    return;
  }
  if (!qtTimer) {
    qtTimer = std::make_unique<QTimer>();
    QObject::connect(qtTimer.get(), &QTimer::timeout, [this] { fire(); });
  }
  qtTimer->setSingleShot(singleShot);
  qtTimer->start(static_cast<int>(std::min<std::int64_t>(interval, 0x7FFFFFFF)));
}

void Timer::Impl::disarm() {
  armedOnFakeClock = false;
  if (qtTimer) qtTimer->stop();
}

void Timer::Impl::fire() {
  if (singleShot) {
    enabled = false;
    disarm();
  } else if (armedOnFakeClock) {
    dueAt += interval;
  }
  // The handler may replace itself or destroy this timer: call a copy.
  const std::function<void()> handlerCopy = handler;
  runHandler(handlerCopy);
}

Timer::Timer() : impl_(std::make_unique<Impl>()) { state().timers.push_back(impl_.get()); }

Timer::~Timer() {
  auto& timers = state().timers;
  timers.erase(std::remove(timers.begin(), timers.end(), impl_.get()), timers.end());
}

void Timer::setInterval(std::int64_t ms) {
  impl_->interval = std::max<std::int64_t>(ms, 0);
  impl_->arm();
}

std::int64_t Timer::interval() const { return impl_->interval; }

void Timer::setEnabled(bool enabled) {
  if (enabled == impl_->enabled) return;
  impl_->enabled = enabled;
  impl_->arm();
}

bool Timer::isEnabled() const { return impl_->enabled; }

void Timer::setSingleShot(bool singleShot) {
  impl_->singleShot = singleShot;
  if (impl_->qtTimer) impl_->qtTimer->setSingleShot(singleShot);
}

bool Timer::isSingleShot() const { return impl_->singleShot; }

void Timer::onTick(std::function<void()> handler) { impl_->handler = std::move(handler); }

std::int64_t tickCount() {
  if (state().fake) return state().fakeNow;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               processStart())
      .count();
}

namespace {

// Inside a held pause: the watches look at the machine, and the windows paint what was
// changed (the repaints they asked for, and nothing else of the event queue).
void keepTheMachineShown() {
  ClockState& s = state();
  if (s.inPauseWatches) return;
  s.inPauseWatches = true;
  // A watch may end (and unregister) another: run over a copy.
  const std::vector<const std::function<void()>*> watches = s.pauseWatches;
  for (const std::function<void()>* look : watches) {
    if (std::find(s.pauseWatches.begin(), s.pauseWatches.end(), look) != s.pauseWatches.end()) {
      runHandler(*look);
    }
  }
  if (QCoreApplication::instance()) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  s.inPauseWatches = false;
}

}  // namespace

HeldPauseWatch::HeldPauseWatch(std::function<void()> look) : look_(std::move(look)) {
  state().pauseWatches.push_back(&look_);
}

HeldPauseWatch::~HeldPauseWatch() {
  auto& watches = state().pauseWatches;
  watches.erase(std::remove(watches.begin(), watches.end(), &look_), watches.end());
}

void sleepMs(std::int64_t ms) {
  if (ms <= 0) return;
  if (state().fake) {
    state().fakeNow += ms;
    keepTheMachineShown();
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - now, std::chrono::milliseconds(kHeldPauseLookMs)));
    keepTheMachineShown();
  }
}

void pauseWithEvents(std::int64_t ms) {
  const std::int64_t until = tickCount() + ms;
  while (tickCount() < until) {
    pumpEvents();
    // On the real clock nothing is lost by yielding a millisecond between two looks.
    if (!state().fake) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void pumpEvents() {
  ClockState& s = state();
  if (QCoreApplication::instance()) {
    // A pump that moves no time waits on something real: every pump looks.
    const bool lookAtTheSystem = !s.fake || s.pumpStep == 0 || s.systemLookedAt < 0 ||
                                 s.fakeNow - s.systemLookedAt >= kFakeClockSystemLookMs ||
                                 s.fakeNow < s.systemLookedAt;
    if (lookAtTheSystem) {
      if (s.fake) s.systemLookedAt = s.fakeNow;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
      QCoreApplication::sendPostedEvents();
    }
  }
  if (s.fake) advanceFakeClock(s.pumpStep);
}

void advanceFakeClock(std::int64_t ms) {
  ClockState& s = state();
  if (!s.fake) return;
  const std::int64_t until = s.fakeNow + std::max<std::int64_t>(ms, 0);
  while (Timer::Impl* due = nextDueFakeTimer(until)) {
    s.fakeNow = std::max(s.fakeNow, due->dueAt);
    due->fire();
    if (!s.fake) return;
  }
  // A handler that pumped events may have moved the clock past `until`: never go back.
  s.fakeNow = std::max(s.fakeNow, until);
}

void useFakeClock(bool on) {
  ClockState& s = state();
  s.fake = on;
  s.fakeNow = kFakeClockStart;
  s.pumpStep = 1;
  s.systemLookedAt = -1;
}

bool fakeClockInUse() { return state().fake; }

void setFakePumpStepMs(std::int64_t ms) { state().pumpStep = std::max<std::int64_t>(ms, 0); }

}  // namespace farnolia
