// The display board's keys read over a faulty cable, on the fake clock with the link's timing:
// a key is two bytes that came within a message's time of each other (40 ms, counted from when
// they came), no byte of a record is ever a key, and a clean key after a quiet is read once, by
// the first read after it came, whatever the cable left before it. The bytes' times are either
// exact (when each became readable) or as the USB backend tells them: stamped by its reader
// thread as the chip handed them over, a few ms late at most, whatever the window does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frontpanel/front_panel_link.h"
#include "machinelink/display_framing.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "sim/sim_boards.h"
#include "sim/sim_chip_reader.h"
#include "support/scripted_dialogs.h"
#include "support/sim_machine_fixture.h"

namespace farnolia {
namespace {

// Two bytes of a key message come within this of each other; a byte alone longer is stale.
constexpr std::int64_t kMessageTimeMs = 40;
constexpr std::uint8_t kBlankKeyByte = 0x20;  // a record's blank, where a key byte stands: key 6

enum class Fault {
  none,
  firstLost,
  secondLost,
  firstDamaged,
  secondDamaged,
  firstDoubled,
  secondDoubled,
  split,          // the bytes from `at` on come `delayMs` later
  cut,            // only the first `at` bytes come
  letterDamaged,  // a record's type letter
};

// One thing the display board sends, `gapMs` after the one before: a key (1..8), the answer
// to a query ("VR" ...) or, with neither, line noise (`noise`); and the fault the cable lays on
// it.
struct Sending {
  std::int64_t gapMs = 0;
  int key = 0;
  const char* query = nullptr;
  Fault fault = Fault::none;
  int at = 1;
  std::int64_t delayMs = 0;
  std::string noise = {};
};

Sending key(std::int64_t gapMs, int key, Fault fault = Fault::none, std::int64_t delayMs = 0) {
  return {gapMs, key, nullptr, fault, 1, delayMs};
}

Sending record(std::int64_t gapMs, const char* query, Fault fault = Fault::none, int at = 1,
               std::int64_t delayMs = 0) {
  return {gapMs, 0, query, fault, at, delayMs};
}

Sending lineNoise(std::int64_t gapMs, std::string bytes) {
  return {gapMs, 0, nullptr, Fault::none, 1, 0, std::move(bytes)};
}

// What a faulty cable leaves, then after `quietMs` from its last byte one clean key.
struct Stream {
  std::vector<Sending> noise;
  std::int64_t quietMs = 50;
  int cleanKey = 3;
};

void strike(SimFaults& faults, const Sending& sending) {
  switch (sending.fault) {
    case Fault::none:
      break;
    case Fault::firstLost:
      faults.dropSentBytes = 1;
      break;
    case Fault::secondLost:
      faults.partialAnswerBytes = 1;
      break;
    case Fault::firstDamaged:
    case Fault::letterDamaged:
      faults.corruptSentByte = 0;
      break;
    case Fault::secondDamaged:
      faults.corruptSentByte = 1;
      break;
    case Fault::firstDoubled:
      faults.doubleSentByte = 0;
      break;
    case Fault::secondDoubled:
      faults.doubleSentByte = 1;
      break;
    case Fault::split:
      faults.splitAnswerAt = sending.at;
      faults.splitDelayMs = sending.delayMs;
      break;
    case Fault::cut:
      faults.partialAnswerBytes = sending.at;
      break;
  }
}

std::uint8_t keyByte(int key) { return static_cast<std::uint8_t>(1u << (key - 1)); }

struct Report {
  std::int64_t at;
  int keyByte;
};

struct Outcome {
  // How much later than it became readable a byte may be timed (the reader's lag, with the
  // bytes timed as the USB backend times them).
  std::int64_t timedLateByMs = 0;
  std::vector<Report> reports;              // the keys acted on, in order
  std::vector<SimBoard::SentTimes> noise;   // when each sending's bytes came
  SimBoard::SentTimes clean;
  std::int64_t pollStartedAt = 0;
  // When the window's thread was held (busy or in a held pause), from..to; none when to is 0.
  std::int64_t heldFrom = 0;
  std::int64_t heldTo = 0;
  bool leftWaiting = false;  // bytes still unread once the stream was over
};

// The window's thread held once in a stream, atMs after the key poll began: busy (a redraw, a
// screen drawn: nothing of the window runs until it ends) or in a held pause, which looks at the
// boards every kHeldPauseLookMs.
struct Hold {
  std::int64_t atMs = 0;
  std::int64_t lengthMs = 0;
  bool pause = false;
};

// Holds the window's thread for hold.lengthMs: at one go, or in steps of a held pause's looks.
void holdTheWindow(const Hold& hold) {
  if (!hold.pause) {
    sleepMs(hold.lengthMs);
    return;
  }
  for (std::int64_t left = hold.lengthMs; left > 0; left -= kHeldPauseLookMs) {
    sleepMs(std::min(left, kHeldPauseLookMs));
  }
}

// Whether a record's rest, come later than a message's time after the rest of it, is at most
// two bytes and begins with a blank: alone, or with the byte after it, it is a key 6 message
// in every respect.
bool lateRestReadsAsKey6(const Sending& sending, const SimBoard::SentTimes& came,
                         std::int64_t timedLateByMs) {
  if (sending.query == nullptr || sending.fault != Fault::split) return false;
  const bool lastTwoBytes =
      sending.at == 15 || (sending.at == 16 && std::string(sending.query) == "ATI3");
  return lastTwoBytes && came.last - came.first > kMessageTimeMs - timedLateByMs;
}

// The keys a read may make of the noise, by key byte: a key whose own bytes came whole, or
// whose key byte had a partner within a message's time; never one whose key byte was lost or
// damaged. A record gives none, except where no reader can tell (lateRestReadsAsKey6), and
// line noise none. A byte's time may be late by outcome.timedLateByMs: two bytes further apart
// than a message's time and that are never one key.
std::map<int, int> keysTheNoiseMayMake(const Stream& stream, const Outcome& outcome) {
  std::map<int, int> may;
  const auto nextByteAfter = [&](std::size_t i) {
    for (std::size_t j = i + 1; j < outcome.noise.size(); ++j) {
      if (outcome.noise[j].first >= 0) return outcome.noise[j].first;
    }
    return outcome.clean.first;
  };
  const std::int64_t together = kMessageTimeMs + outcome.timedLateByMs;
  for (std::size_t i = 0; i < stream.noise.size(); ++i) {
    const Sending& sending = stream.noise[i];
    const SimBoard::SentTimes& came = outcome.noise[i];
    if (sending.key == 0) {
      if (lateRestReadsAsKey6(sending, came, outcome.timedLateByMs)) ++may[kBlankKeyByte];
      continue;
    }
    bool partnered = true;
    switch (sending.fault) {
      case Fault::firstLost:
      case Fault::firstDamaged:
        partnered = false;
        break;
      case Fault::secondLost:
        partnered = nextByteAfter(i) - came.first <= together;
        break;
      case Fault::split:
        partnered = came.last - came.first <= together;
        break;
      default:
        break;
    }
    if (partnered) ++may[keyByte(sending.key)];
  }
  return may;
}

// What was wrong with the keys read: empty when nothing.
std::string judge(const Stream& stream, const Outcome& outcome) {
  const int clean = keyByte(stream.cleanKey);
  // The key is there to read once the backend has it, at most timedLateByMs after it came.
  const std::int64_t since = outcome.clean.first + outcome.timedLateByMs - outcome.pollStartedAt;
  std::int64_t firstReadAfter =
      outcome.pollStartedAt + kKeyPollMs * ((since + kKeyPollMs - 1) / kKeyPollMs);
  // A look due while the window was held comes as the hold ends.
  if (outcome.heldFrom <= firstReadAfter && firstReadAfter < outcome.heldTo) {
    firstReadAfter = outcome.heldTo;
  }
  // A key message is told from line noise once the line stood quiet a moment after it: a look
  // that finds it just come waits that moment.
  firstReadAfter = std::max(firstReadAfter, outcome.clean.last + outcome.timedLateByMs +
                                                kKeyMessageAloneMs + 1);
  std::map<int, int> others;
  int cleanReads = 0;
  std::int64_t cleanReadAt = -1;
  for (const Report& report : outcome.reports) {
    if (report.keyByte == clean && report.at >= outcome.clean.first) {
      ++cleanReads;
      if (cleanReadAt < 0) cleanReadAt = report.at;
    } else {
      ++others[report.keyByte];
    }
  }
  const std::map<int, int> may = keysTheNoiseMayMake(stream, outcome);
  for (const auto& [byte, count] : others) {
    const auto allowed = may.find(byte);
    if (allowed == may.end() || count > allowed->second) return "a key nobody pressed";
  }
  if (cleanReads == 0) return "the clean key not read";
  if (cleanReads > 1) return "the clean key read twice";
  if (cleanReadAt > firstReadAfter) return "the clean key read late";
  if (outcome.leftWaiting) return "bytes left waiting";
  return {};
}

std::string describe(const Stream& stream, const Outcome& outcome) {
  static const char* const kFaults[] = {"",      "first lost",    "second lost",
                                        "first damaged", "second damaged", "first doubled",
                                        "second doubled", "split",   "cut",
                                        "letter damaged"};
  std::string text;
  for (std::size_t i = 0; i < stream.noise.size(); ++i) {
    const Sending& s = stream.noise[i];
    text += "+" + std::to_string(s.gapMs) + " ";
    if (s.key != 0) {
      text += "key " + std::to_string(s.key);
    } else {
      text += s.query != nullptr ? std::string(s.query) : "noise " + visibleBytes(s.noise);
    }
    if (s.fault != Fault::none) text += std::string(" ") + kFaults[static_cast<int>(s.fault)];
    if (s.fault == Fault::split || s.fault == Fault::cut) text += " @" + std::to_string(s.at);
    if (s.fault == Fault::split) text += " " + std::to_string(s.delayMs) + " ms";
    if (i < outcome.noise.size()) {
      text += " (came " + std::to_string(outcome.noise[i].first - outcome.pollStartedAt) + ".." +
              std::to_string(outcome.noise[i].last - outcome.pollStartedAt) + ")";
    }
    text += "; ";
  }
  text += "quiet " + std::to_string(stream.quietMs) + ", key " + std::to_string(stream.cleanKey) +
          " came " + std::to_string(outcome.clean.first - outcome.pollStartedAt);
  if (outcome.heldTo > 0) {
    text += "; held " + std::to_string(outcome.heldFrom - outcome.pollStartedAt) + ".." +
            std::to_string(outcome.heldTo - outcome.pollStartedAt);
  }
  text += "; read:";
  for (const Report& report : outcome.reports) {
    text += " " + std::to_string(report.keyByte) + "@" +
            std::to_string(report.at - outcome.pollStartedAt);
  }
  return text;
}

class KeyFraming : public SimMachineFixture {
 protected:
  void TearDown() override {
    setKeyPollEnabled(false);
    closeDevices();
    setFtdiBackend(nullptr);
    setFrontPanelHandlers({});
    resetWireProtocol();
    SimMachineFixture::TearDown();
  }

  // Runs `streams` streams, the i-th with its link's timing as make(i) gives them, and judges
  // each: the first few faults shown, then how many of each kind.
  void expectEveryStreamJudgedClean(
      int streams, const std::function<std::pair<Stream, SimLinkTiming>(int)>& make,
      const std::function<Hold(const Stream&)>& hold = {}) {
    std::map<std::string, int> faults;
    int shown = 0;
    for (int i = 0; i < streams; ++i) {
      const auto [stream, timing] = make(i);
      const Outcome outcome = run(stream, timing, hold ? hold(stream) : Hold{});
      const std::string fault = judge(stream, outcome);
      if (fault.empty()) continue;
      ++faults[fault];
      if (shown++ < 12) {
        ADD_FAILURE() << "stream " << i << ": " << fault << ": " << describe(stream, outcome);
      }
    }
    std::string summary;
    for (const auto& [fault, count] : faults) {
      summary += fault + ": " + std::to_string(count) + "; ";
    }
    EXPECT_TRUE(faults.empty()) << summary << "of " << streams << " streams";
  }

  // The stream sent on a freshly opened link, read by the key poll.
  Outcome run(const Stream& stream, const SimLinkTiming& timing, const Hold& hold = {}) {
    setKeyPollEnabled(false);
    closeDevices();
    resetWireProtocol();
    connectSimMachine({});
    SimDisplayBoard& display = machine->display();
    display.setLogging(false);
    display.setLinkTiming(timing);
    Outcome outcome;
    // Judged by what the backend's reader allows: a packet's time.
    if (timing.timedByReader) outcome.timedLateByMs = SimChipReader::kPacketMs;
    setFrontPanelHandlers(
        {[&outcome] { outcome.reports.push_back({tickCount(), std::stoi(keystate)}); }, {}, {}});
    outcome.pollStartedAt = tickCount();
    setKeyPollEnabled(true);

    // The board sends on its own, whatever holds the window: what falls due while the window
    // is held is sent as the hold begins, readable as late as it would have been.
    std::int64_t lastByte = -1;
    bool cleanSent = false;
    std::size_t next = 0;
    std::int64_t dueAt = tickCount() + std::max<std::int64_t>(1, stream.noise.front().gapMs);
    const auto sendOne = [&] {
      const std::int64_t at = std::max(dueAt, tickCount());
      display.faults().sendDelayMs = at - tickCount();
      if (next < stream.noise.size()) {
        const Sending& sending = stream.noise[next];
        strike(display.faults(), sending);
        if (sending.key != 0) {
          display.pressKey(sending.key);
        } else if (sending.query != nullptr) {
          display.answerQuery(sending.query);
        } else {
          display.sendLineNoise(sending.noise);
        }
        outcome.noise.push_back(display.lastSent());
        lastByte = std::max(lastByte, display.lastSent().last);
        ++next;
        // The clean key comes a quiet after the noise's last byte.
        dueAt = next < stream.noise.size() ? at + stream.noise[next].gapMs
                                           : std::max(lastByte, at) + stream.quietMs;
      } else {
        display.pressKey(stream.cleanKey);
        outcome.clean = display.lastSent();
        cleanSent = true;
      }
      display.faults().sendDelayMs = 0;
    };
    Timer board;
    board.setSingleShot(true);
    const auto sendDueBy = [&](std::int64_t until) {
      while (!cleanSent && dueAt <= until) sendOne();
      if (cleanSent) return;
      board.setInterval(std::max<std::int64_t>(1, dueAt - tickCount()));
      board.setEnabled(true);
    };
    board.onTick([&] { sendDueBy(tickCount()); });
    sendDueBy(tickCount());
    Timer holdTimer;
    holdTimer.setSingleShot(true);
    holdTimer.onTick([&] {
      outcome.heldFrom = tickCount();
      sendDueBy(tickCount() + hold.lengthMs);
      holdTheWindow(hold);
      outcome.heldTo = tickCount();
    });
    if (hold.lengthMs > 0) {
      holdTimer.setInterval(std::max<std::int64_t>(1, hold.atMs));
      holdTimer.setEnabled(true);
    }
    const std::int64_t giveUpAt = tickCount() + 60000;
    while (tickCount() < giveUpAt &&
           (!cleanSent || tickCount() < std::max(outcome.clean.first, outcome.heldTo) +
                                            3 * kKeyPollMs)) {
      advanceFakeClock(10);
    }
    outcome.leftWaiting = getQueueStatus(displayIndex) > 0;
    setKeyPollEnabled(false);
    return outcome;
  }
};

Stream randomStream(std::mt19937_64& random) {
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  static const Fault kKeyFaults[] = {
      Fault::none,          Fault::firstLost,    Fault::secondLost,    Fault::firstDamaged,
      Fault::secondDamaged, Fault::firstDoubled, Fault::secondDoubled, Fault::split};
  static const Fault kRecordFaults[] = {Fault::none, Fault::split, Fault::cut,
                                        Fault::letterDamaged};
  static const char* const kQueries[] = {"VR", "TD", "MDM", "MDD", "EER", "ATI3"};
  Stream stream;
  bool pressed[9] = {};
  const int count = pick(1, 5);
  for (int i = 0; i < count; ++i) {
    // Half the time close behind the one before, within a message's time of it or nearly.
    const std::int64_t gap = pick(0, 1) == 0 ? pick(0, 45) : pick(46, 300);
    if (pick(0, 1) == 0) {
      const int k = pick(1, 8);
      pressed[k] = true;
      const Fault fault = kKeyFaults[pick(0, 7)];
      stream.noise.push_back(key(gap, k, fault, fault == Fault::split ? pick(1, 300) : 0));
    } else {
      const Fault fault = kRecordFaults[pick(0, 3)];
      Sending sending = record(gap, kQueries[pick(0, 5)], fault, pick(1, 16));
      if (fault == Fault::split) sending.delayMs = pick(1, 300);
      // Its last bytes late may read as key 6 (lateRestReadsAsKey6): the clean key is another.
      if (fault == Fault::split && sending.at >= 15) pressed[6] = true;
      stream.noise.push_back(sending);
    }
  }
  stream.quietMs = pick(50, 300);
  std::vector<int> unpressed;
  for (int k = 1; k <= 8; ++k) {
    if (!pressed[k]) unpressed.push_back(k);
  }
  const int last = static_cast<int>(unpressed.size()) - 1;
  stream.cleanKey = unpressed[static_cast<std::size_t>(pick(0, last))];
  return stream;
}

// A burst of line noise and keys: a stray byte that is no key byte and no letter, then `items`
// more, each 1-40 ms after the one before (so all of it comes as one burst), each a key pressed
// (never `cleanKey`) or a stray byte.
void addBurst(std::mt19937_64& random, Stream& stream, std::size_t at, int items) {
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  static const char kStrays[] = {'\x03', '\x05', '\x0C', '\x55', '\x7F', '\x81', '\xC3', '\xFF'};
  const auto stray = [&] { return std::string(1, kStrays[pick(0, 7)]); };
  std::vector<Sending> burst{lineNoise(pick(0, 300), stray())};
  for (int i = 0; i < items; ++i) {
    const std::int64_t gap = pick(1, 40);
    if (pick(0, 3) == 0) {
      burst.push_back(lineNoise(gap, stray()));
      continue;
    }
    int k = pick(1, 7);
    if (k >= stream.cleanKey) ++k;
    burst.push_back(key(gap, k));
  }
  stream.noise.insert(stream.noise.begin() + static_cast<std::ptrdiff_t>(at), burst.begin(),
                      burst.end());
}

// Random streams of what a faulty cable leaves: records whole, split with their rest late, cut
// short or with their type letter damaged; keys with a byte lost, damaged or doubled, or split;
// all at random gaps, some within a message's time of each other. After each, a quiet of 50 ms
// or more and one clean key. No key is read that no one pressed (a struck key may or may not
// be, as its bytes allow), and the clean key is read once, by the first poll after it came.
TEST_F(KeyFraming, ACleanKeyAfterAnyNoiseIsReadOnceAtTheFirstPollAndNoRecordByteIsAKey) {
  std::mt19937_64 random(81);
  expectEveryStreamJudgedClean(3000, [&random](int i) {
    const auto latencySeed = static_cast<std::uint64_t>(i) + 1;
    return std::pair{randomStream(random), SimLinkTiming::realistic(latencySeed)};
  });
}

// The streams above, half of them with a burst of line noise and keys put in among their
// sendings (addBurst: of any length up to 150, a third of them of 41 or more), timed as the USB
// backend times them: stamped by its reader as the chip handed each byte over. No key is made of
// bytes that came more than a message's time and the reader's lag apart, no burst holds the keys
// back, and the clean key is read once, by the first poll after it came.
TEST_F(KeyFraming, KeysTimedAsTheUsbBackendTimesThemAreReadOnceAtTheFirstPollAfterAnyBurst) {
  std::mt19937_64 random(84);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  expectEveryStreamJudgedClean(2000, [&](int i) {
    Stream stream = randomStream(random);
    if (pick(0, 1) == 0) {
      const int length = pick(0, 2);
      const int items = length == 0 ? pick(1, 20) : length == 1 ? pick(21, 40) : pick(41, 150);
      const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(stream.noise.size())));
      addBurst(random, stream, at, items);
    }
    SimLinkTiming timing = SimLinkTiming::realistic(static_cast<std::uint64_t>(i) + 1);
    timing.timedByReader = true;
    return std::pair{stream, timing};
  });
}

// The streams above, with the window's thread held once in each at a random moment: busy for
// 0-300 ms (a redraw, a screen drawn) or in a held pause of 0-1000 ms (readying the head), the
// bytes timed as the USB backend times them. Whatever holds the window, a byte's time is when it
// came: no key is made of bytes that came more than a message's time apart, the clean key is
// read once, by the first look after it came (a look due in the hold comes as it ends), and
// nothing is left waiting.
TEST_F(KeyFraming, KeysAreReadOnceAtTheFirstLookWhateverHoldsTheWindow) {
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "held pauses" : "the window busy");
    std::mt19937_64 random(pause ? 87 : 86);
    const auto pick = [&random](std::int64_t low, std::int64_t high) {
      return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    expectEveryStreamJudgedClean(
        1000,
        [&](int i) {
          SimLinkTiming timing = SimLinkTiming::realistic(static_cast<std::uint64_t>(i) + 1);
          timing.timedByReader = true;
          return std::pair{randomStream(random), timing};
        },
        [&](const Stream& stream) {
          std::int64_t span = stream.quietMs + 20;
          for (const Sending& sending : stream.noise) span += sending.gapMs;
          return Hold{pick(0, span), pick(0, pause ? 1000 : 300), pause};
        });
  }
}

// The display board's reader failing as an unplugged chip's does, while the key poll runs:
// the link finds the board gone by its next call (FT_IO_ERROR), reconnects after telling the
// user, and a key pressed after is read once.
TEST_F(KeyFraming, ADisplayWhoseReaderFindsItGoneIsReconnectedAndItsKeysReadAgain) {
  connectSimMachine({});
  SimLinkTiming timing = SimLinkTiming::realistic();
  timing.timedByReader = true;
  machine->display().setLinkTiming(timing);
  int keysRead = 0;
  setFrontPanelHandlers({[&keysRead] { ++keysRead; }, {}, {}});
  setKeyPollEnabled(true);
  advanceFakeClock(kKeyPollMs);
  machine->display().faults().queueFailures = 1;
  dialogs().expectMessage("Farnolia", 1, "USB Disconnected - Check the Connection and then click OK");
  advanceFakeClock(2 * kKeyPollMs);
  dialogs().verifyAndReset();
  EXPECT_EQ(connectionMask, 3);
  EXPECT_TRUE(keyPollEnabled());
  machine->display().pressKey(3);
  advanceFakeClock(2 * kKeyPollMs);
  EXPECT_EQ(keysRead, 1);
}

// The faults the random streams are made of, each on its own: what is read, and that the clean
// key (3, key byte 4) acts once, at the first poll after it came. Gaps are as sent, and so as
// they come.
TEST_F(KeyFraming, WhatACableFaultLeavesIsNoKeyAndTheCleanKeyActsAtTheFirstPoll) {
  struct Case {
    const char* name;
    Stream stream;
    std::vector<int> read;  // key bytes, the clean key's last
    bool timedByReader = false;  // the bytes timed as the USB backend times them
  };
  std::vector<Sending> fortyKeysBehindAStray{lineNoise(100, "\x03")};
  std::vector<int> fortyKeysRead;
  for (int i = 0; i < 40; ++i) {
    fortyKeysBehindAStray.push_back(key(30, 1 + i % 2));
    fortyKeysRead.push_back(1 << (i % 2));
  }
  fortyKeysRead.push_back(4);
  const Case cases[] = {
      {"a record split, its rest 100 ms late", {{record(100, "VR", Fault::split, 9, 100)}}, {4}},
      {"a record split, its last 3 bytes 100 ms late",
       {{record(100, "EER", Fault::split, 14, 100)}}, {4}},
      {"a record split within a message's time", {{record(100, "TD", Fault::split, 9, 20)}},
       {4}},
      {"a record cut short, the key 50 ms after", {{record(100, "TD", Fault::cut, 10)}, 50},
       {4}},
      {"a record cut short, the key 260 ms after", {{record(100, "TD", Fault::cut, 10)}, 260},
       {4}},
      {"sixteen bytes of a record, the key 50 ms after", {{record(200, "VR", Fault::cut, 16)}, 50},
       {4}},
      {"a record's type letter damaged", {{record(100, "EER", Fault::letterDamaged)}}, {4}},
      {"a key, a record 5 ms after it", {{key(100, 1), record(5, "VR")}}, {1, 4}},
      {"a record, a key 10 ms after it", {{record(100, "VR"), key(10, 1)}}, {1, 4}},
      {"a record cut short, another 6 ms after it",
       {{record(100, "MDM", Fault::cut, 4), record(6, "MDM")}}, {4}},
      {"a key byte alone, a byte 43 ms later",
       {{key(100, 1, Fault::secondLost), key(43, 2, Fault::firstDamaged)}}, {4}},
      {"a key byte alone, a byte 290 ms later",
       {{key(100, 1, Fault::secondLost), key(290, 2, Fault::firstDamaged)}}, {4}},
      {"a key byte alone, a key 30 ms later",
       {{key(100, 1, Fault::secondLost), key(30, 2)}}, {2, 4}},
      {"records and strays left waiting, the key behind them",
       {{record(20, "VR"), key(3, 1, Fault::firstDamaged), record(3, "TD", Fault::cut, 7),
         record(60, "MDD"), key(60, 2, Fault::secondLost), record(60, "EER")},
        60},
       {4}},
      {"three stray bytes, key 1 102 ms later, timed by the reader",
       {{lineNoise(13, "\x55\x03\xFF"), key(102, 1)}}, {1, 4}, true},
      {"a key byte alone, a byte 43 ms later, timed by the reader",
       {{key(100, 1, Fault::secondLost), key(43, 2, Fault::firstDamaged)}}, {4}, true},
      {"a stray, then forty keys each 30 ms after the one before",
       {fortyKeysBehindAStray}, fortyKeysRead},
      {"a stray, then forty keys each 30 ms after the one before, timed by the reader",
       {fortyKeysBehindAStray}, fortyKeysRead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every answer as late as the adapter makes it: the bytes come as far apart as sent.
    SimLinkTiming timing = SimLinkTiming::worstCase();
    timing.timedByReader = c.timedByReader;
    const Outcome outcome = run(c.stream, timing);
    EXPECT_EQ(judge(c.stream, outcome), "") << describe(c.stream, outcome);
    std::vector<int> read;
    for (const Report& report : outcome.reports) read.push_back(report.keyByte);
    EXPECT_EQ(read, c.read) << describe(c.stream, outcome);
  }
}

// A key message's bytes as the reader tells their times: the second stamped 150 ms after the
// first, when the reader's thread, kept from its core, read the two apart; it came with the
// first if it may have come as early as the first's stamp, and not if it came no earlier than
// its own. Until the line was heard past a byte's partner's time, no byte is judged stale.
TEST(DisplayFramingTest, BytesReadApartAreOneMessageWhenTheSecondMayHaveComeWithTheFirst) {
  struct Case {
    const char* name;
    std::int64_t secondCameAfter;
    std::int64_t heardUntil;
    std::vector<std::pair<DisplayPiece::Kind, std::string>> taken;
  };
  using Kind = DisplayPiece::Kind;
  const std::string keyMessage("\x04\x00", 2);
  const Case cases[] = {
      {"may have come with the first", 100, 400, {{Kind::keyMessage, keyMessage}}},
      {"came no earlier than its stamp", 250, 400,
       {{Kind::dropped, "\x04"}, {Kind::dropped, std::string(1, '\0')}}},
      {"the second not read, the line heard to 139", -1, 139, {}},
      {"the second not read, the line heard to 141", -1, 141, {{Kind::dropped, "\x04"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayFraming framing;
    framing.add(0x04, 100, 100);
    if (c.secondCameAfter >= 0) framing.add(0x00, 250, c.secondCameAfter);
    std::vector<std::pair<Kind, std::string>> taken;
    while (std::optional<DisplayPiece> piece = framing.take(c.heardUntil, true)) {
      taken.emplace_back(piece->kind, piece->bytes);
    }
    EXPECT_EQ(taken, c.taken);
  }
}

// Bytes that keep coming, each within a message's time of the one before (a stray, then key 1
// pressed every 30 ms), are followed by a look no longer than a message takes: the look leaves
// them held for the next one, so that no frame of the machine waits on them behind it; and the
// keys in them are still read.
TEST_F(KeyFraming, ALookFollowsABurstThatGoesOnNoLongerThanAMessageTakes) {
  connectSimMachine({});
  SimDisplayBoard& display = machine->display();
  display.setLogging(false);
  display.setLinkTiming(SimLinkTiming::realistic());
  int keysRead = 0;
  setFrontPanelHandlers({[&keysRead] { ++keysRead; }, {}, {}});
  display.sendLineNoise("\x03");
  Timer presses;
  presses.setInterval(30);
  presses.onTick([&display] { display.pressKey(1); });
  presses.setEnabled(true);
  advanceFakeClock(100);
  std::int64_t longestLook = 0;
  for (int look = 0; look < 20; ++look) {
    const std::int64_t from = tickCount();
    pollDisplay();
    longestLook = std::max(longestLook, tickCount() - from);
    advanceFakeClock(10);
  }
  presses.setEnabled(false);
  EXPECT_LE(longestLook, kDisplayBytesTogetherMs + 2);
  EXPECT_GT(keysRead, 0);
}

// A chattering display line (a noise byte every 0.3-1 ms, half of them an idle line's glitch:
// 0x80, 0 and the like) read by the key poll as the USB backend's reader times it: no key comes
// of the noise, whatever the seed and however the polls fall; a key pressed once the line is
// quiet again is read once.
TEST_F(KeyFraming, AChatteringLineMakesNoKeyAndTheKeyAfterItIsReadOnce) {
  connectSimMachine({});
  SimDisplayBoard& display = machine->display();
  display.setLogging(false);
  SimLinkTiming timing = SimLinkTiming::realistic();
  timing.timedByReader = true;
  display.setLinkTiming(timing);
  std::vector<int> keysRead;
  setFrontPanelHandlers({[&keysRead] { keysRead.push_back(std::stoi(keystate)); }, {}, {}});
  setKeyPollEnabled(true);
  int chatters = 0;
  for (const std::int64_t everyUs : {300, 500, 700, 900, 1000}) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed, ++chatters) {
      keysRead.clear();
      // Chatters begin anywhere between two polls.
      const std::int64_t from = tickCount() + 1 + static_cast<std::int64_t>(seed * 37 % 250);
      display.faults().lineChatter = {from, 120, everyUs, seed * 1000 + everyUs};
      advanceFakeClock(from + 120 + 100 - tickCount());
      ASSERT_TRUE(keysRead.empty()) << everyUs << " us, seed " << seed << ": key byte "
                                    << keysRead.front();
      display.pressKey(5);
      advanceFakeClock(2 * kKeyPollMs);
      ASSERT_EQ(keysRead, std::vector<int>{16}) << everyUs << " us, seed " << seed;
    }
  }
  setKeyPollEnabled(false);
  EXPECT_EQ(chatters, 300);
}

// The keys waiting read as a key's action ends, while the display's line goes on bringing
// bytes for seconds (chattering, or a key message every 30 ms from a key that bounces): a key
// pressed before the read is read, its second byte followed when it comes late, and the read
// returns a message's time on whatever the line goes on bringing (that is the key poll's): the
// window's thread is never held for as long as the line goes on. What the line brings begins
// more than a message's time after the key, so that it is no part of the key's burst.
TEST_F(KeyFraming, TheKeysWaitingAreReadAndWhatTheLineBringsOnHoldsTheReadNoLonger) {
  struct Case {
    std::int64_t chatterEveryUs;    // 0: no chatter
    std::int64_t keyEveryMs;        // 0: no key brought on and on
    std::int64_t secondByteLateMs;  // 0: the key's message comes whole
  };
  const Case cases[] = {{300, 0, 0},  {700, 0, 0},  {1000, 0, 0}, {300, 0, 25},
                        {1000, 0, 35}, {0, 30, 0},  {0, 2, 0},   {0, 30, 25}};
  constexpr int kKey = 5;
  constexpr int kBouncingKey = 2;
  constexpr std::int64_t kGoesOnForMs = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE("chatter every " + std::to_string(c.chatterEveryUs) + " us, a key every " +
                 std::to_string(c.keyEveryMs) + " ms, second byte " +
                 std::to_string(c.secondByteLateMs) + " ms late");
    closeDevices();
    resetWireProtocol();
    connectSimMachine({});
    SimDisplayBoard& display = machine->display();
    display.setLogging(false);
    SimLinkTiming timing = SimLinkTiming::realistic(static_cast<std::uint64_t>(c.chatterEveryUs));
    timing.timedByReader = true;
    display.setLinkTiming(timing);
    std::vector<int> keysRead;
    setFrontPanelHandlers({[&keysRead] { keysRead.push_back(std::stoi(keystate)); }, {}, {}});
    const bool split = c.secondByteLateMs > 0;
    if (split) {
      display.faults().splitAnswerAt = 1;
      display.faults().splitDelayMs = c.secondByteLateMs;
    }
    display.pressKey(kKey);
    const std::int64_t goesOnFrom = display.lastSent().last + kDisplayBytesTogetherMs + 5;
    if (c.chatterEveryUs > 0) {
      display.faults().lineChatter = {goesOnFrom, kGoesOnForMs, c.chatterEveryUs, 11};
    }
    for (std::int64_t at = goesOnFrom; c.keyEveryMs > 0 && at < goesOnFrom + kGoesOnForMs;
         at += c.keyEveryMs) {
      display.faults().sendDelayMs = at - tickCount();
      display.pressKey(kBouncingKey);
    }
    display.faults().sendDelayMs = 0;
    // The read begins as the key's first byte is there to read, or, the key whole, as what
    // the line brings on has begun.
    const std::uint32_t beginAtBytes = split ? 1 : 4;
    while (getQueueStatus(displayIndex) < beginAtBytes) advanceFakeClock(1);
    const std::int64_t calledAt = tickCount();
    readTheKeysWaiting();
    EXPECT_LE(tickCount() - calledAt, kDisplayBytesTogetherMs + 2);
    ASSERT_FALSE(keysRead.empty());
    EXPECT_EQ(keysRead.front(), keyByte(kKey));
  }
}

}  // namespace
}  // namespace farnolia
