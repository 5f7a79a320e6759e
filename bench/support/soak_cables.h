#pragma once

// The faults the soak makes itself: bytes dropped, damaged, split and held back on both cables,
// frames of every kind lost to the boards (the board never gets them, so nothing is refused),
// the boards' lines chattering now and then (noise bytes towards the host), and a limit switch
// moved into the carriage's way now and then. The judges ask here whether
// the cables have been quiet long enough for a key's answer to be judged as on a sound link,
// whether a fault struck a key's own bytes, and whether a fault the panel shows is the soak's
// doing. The one property judged here: no limit switch is hit but the ones the soak moved.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "machinelink/display_framing.h"
#include "machinelink/wire_format.h"
#include "sim/motor_board.h"
#include "support/soak_context.h"

namespace farnolia::soak {

// A kind of frame the soak loses to a board: the name SOAK_LOST_FRAMES knows it by, the command's
// code on the wire, and whether the program sends it in a frame of its own (a command without
// arguments, as every one but the moves and SET MOTOR).
struct LostFrameKind {
  const char* name;
  const char* code;
  bool alone;
  int weight;
  int passBefore;  // at most this many such frames pass before the one lost
};
inline constexpr LostFrameKind kMotorFrames[] = {
    {"ST", "ST", true, 4, 2},      {"SEW0", "SEW0", true, 4, 3},  {"SEW1", "SEW1", true, 2, 3},
    {"MA", "MA", false, 12, 40},   {"EG", "EG", true, 2, 3},      {"MO", "MO", false, 2, 3},
    {"HG", "HG", true, 1, 2},      {"HP", "HP", true, 1, 2},      {"BF9", "BF9", true, 1, 2},
    {"BF0", "BF0", true, 1, 2},    {"RP", "RP", true, 4, 20},     {"RM", "RM", true, 2, 10},
    {"CT", "CT", true, 1, 1},      {"MD", "MD", true, 1, 2}};
inline constexpr LostFrameKind kDisplayFrames[] = {{"FS", "FS", false, 2, 5},
                                                   {"HK", "HK", false, 1, 20},
                                                   {"HS", "HS", false, 1, 3},
                                                   {"DM00", "DM00", false, 1, 2}};

// The codes of the commands a motor frame holds (the frame as on the wire, its checksum field
// last), split as the board splits it: the longest code of the board's table at each place, a
// command with arguments taking the rest of the frame, and a run of moves one command ("MA" or
// "MR"). Empty for a frame the board refuses as naming no command. The board's own split
// (SimMotorBoard::runCommands) runs each command as it goes and is private to it; this loop
// shares its table and its matcher (simMotorCommandCodes, longestCodeAt), not its actions.
inline std::vector<std::string> motorFrameCommands(std::string_view frame) {
  if (frame.size() < 4) return {};
  const std::string_view text = frame.substr(0, frame.size() - 3);
  std::vector<std::string> codes;
  for (std::size_t at = 0; at < text.size();) {
    const SimCommandCode* code = longestCodeAt(simMotorCommandCodes(), text.substr(at));
    if (code == nullptr) return {};
    codes.emplace_back(code->code);
    at = code->argument == SimArgument::none ? at + codes.back().size() : text.size();
  }
  return codes;
}

// Whether a frame of moves can hold the code's text: its only letters are "MA"/"MR" and each
// move's two speed letters, followed by the next move's "MA"/"MR" or by the checksum's digits,
// so three letters in a row there are two speed letters and an M, or a speed letter and
// "MA"/"MR". A code with any other three letters in a row (SEW OFF's "SEW0") never stands in one.
inline bool aFrameOfMovesCanSpell(std::string_view code) {
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  for (std::size_t i = 0; i + 2 < code.size(); ++i) {
    if (!letter(code[i]) || !letter(code[i + 1]) || !letter(code[i + 2])) continue;
    const bool lettersThenMove = code[i + 2] == 'M';
    const bool letterAndMove = code[i + 1] == 'M' && (code[i + 2] == 'A' || code[i + 2] == 'R');
    if (!lettersThenMove && !letterAndMove) return false;
  }
  return true;
}

class CableFaults {
 public:
  explicit CableFaults(SoakContext& soak)
      : soak_(soak),
        travel_(soak.machine.motor().config().travelInches),
        lostFrameRandom_(soak.settings.seed * 0x9E3779B97F4A7C15ull + 76),
        chatterRandom_(soak.settings.seed * 0x9E3779B97F4A7C15ull + 77) {
    armed_ = armedFaults();
  }

  // The faults armed on both cables that wait for the next bytes to strike: what is lost,
  // damaged or split is counted down or cleared as it strikes. The bytes' faults first
  // (kByteFaults: the last two count the answers a chattering line's noise came inside), then a
  // frame to be lost to each board (1 while armed).
  static constexpr std::size_t kByteFaults = 10;
  using ArmedFaults = std::array<int, kByteFaults + 2>;
  ArmedFaults armedFaults() const {
    SimMotorBoard& motor = soak_.machine.motor();
    SimDisplayBoard& display = soak_.machine.display();
    const SimFaults& m = motor.faults();
    const SimFaults& d = display.faults();
    return {m.dropSentBytes,
            m.corruptSentByte,
            m.corruptReceivedByte,
            m.splitAnswerAt,
            d.dropSentBytes,
            d.corruptSentByte,
            d.corruptReceivedByte,
            d.splitAnswerAt,
            static_cast<int>(motor.answersStruckByNoise()),
            static_cast<int>(display.answersStruckByNoise()),
            m.loseFrameWith.empty() ? 0 : 1,
            d.loseFrameWith.empty() ? 0 : 1};
  }

  void rememberArmed() { armed_ = armedFaults(); }

  void injectFault() {
    faultStruck();  // what struck before, noted before the next fault is armed
    ++soak_.report.faults;
    lastFaultAt_ = lastByteFaultAt_ = tickCount();
    const bool display = soak_.chance(3) == 0;
    if (display) displayDamagedSinceTitle_ = true;
    SimBoard& board = display ? static_cast<SimBoard&>(soak_.machine.display())
                              : static_cast<SimBoard&>(soak_.machine.motor());
    SimFaults& faults = board.faults();
    std::string what;
    switch (soak_.chance(5)) {
      case 0:
        faults.dropSentBytes = 1 + soak_.chance(17);
        what = std::to_string(faults.dropSentBytes) + " sent bytes dropped";
        break;
      case 1:
        faults.corruptSentByte = soak_.chance(17);
        what = "sent byte " + std::to_string(faults.corruptSentByte) + " damaged";
        break;
      case 2:
        faults.corruptReceivedByte = soak_.chance(24);
        what = "received byte " + std::to_string(faults.corruptReceivedByte) + " damaged";
        break;
      case 3:
        faults.splitAnswerAt = 1 + soak_.chance(15);
        faults.splitDelayMs = 50 + soak_.chance(400);
        what = "answer split at " + std::to_string(faults.splitAnswerAt) + " for " +
               std::to_string(faults.splitDelayMs) + " ms";
        break;
      default:
        faults.sendDelayMs = 50 + soak_.chance(700);
        faultsEndAt_ = tickCount() + 500 + soak_.chance(3000);
        what = "sent bytes delayed " + std::to_string(faults.sendDelayMs) + " ms";
        break;
    }
    soak_.note(std::string("fault on the ") + (display ? "display" : "motor") + " cable: " + what);
    armed_ = armedFaults();
  }

  void endFaults() {
    faultStruck();
    // Bytes held back until now are still on their way: the cables count as quiet from here,
    // and for a key's answer once the last of them has come.
    if (faultsEndAt_ != 0) {
      lastFaultAt_ = lastByteFaultAt_ = tickCount();
      heldBackUntil_ = tickCount() + std::max(soak_.machine.motor().faults().sendDelayMs,
                                              soak_.machine.display().faults().sendDelayMs);
    }
    // A line that chatters goes on chattering: its noise is no fault of the bytes sent.
    for (SimBoard* board : boards()) {
      const SimLineChatter chatter = board->faults().lineChatter;
      board->faults() = SimFaults{};
      board->faults().lineChatter = chatter;
    }
    armed_ = armedFaults();
    faultsEndAt_ = 0;
  }

  // Line chatter on each board's line a few times over the span from now: a noise byte every
  // 0.3-1 ms for 0.1-5 s, each drawn from a stream of its own, all at once, so that the soak's
  // other draws stay as they were (a seed runs as before until the first chatter).
  void planChatter(std::int64_t spanMs) {
    for (std::vector<SimLineChatter>& plan : chatterPlan_) {
      const int count = 1 + chatterChance(4);
      for (int i = 0; i < count; ++i) {
        SimLineChatter chatter;
        chatter.fromMs = tickCount() + chatterChance(static_cast<int>(spanMs));
        chatter.forMs = 100 + chatterChance(4901);
        chatter.everyUs = 300 + chatterChance(701);
        chatter.seed = chatterRandom_();
        plan.push_back(chatter);
      }
      // The next due last.
      std::sort(plan.begin(), plan.end(), [](const SimLineChatter& a, const SimLineChatter& b) {
        return a.fromMs > b.fromMs;
      });
    }
  }

  // The lines fall quiet (at the soak's end), and what was planned is dropped.
  void endChatter() {
    for (SimBoard* board : boards()) board->faults().lineChatter = {};
    for (std::vector<SimLineChatter>& plan : chatterPlan_) plan.clear();
  }

  // Ends what the soak made that is due to end: the bytes held back, the limit switch moved.
  void endWhatIsDue() {
    const std::int64_t now = tickCount();
    chatterWhenDue();
    if (faultsEndAt_ != 0 && now >= faultsEndAt_) endFaults();
    if (limitRestoreAt_ != 0 && now >= limitRestoreAt_) restoreLimits();
  }

  // A frame of one kind lost to a board, now and then, once the kind's frames have passed
  // a few times: drawn from a stream of its own, so that the soak's other draws stay as they
  // were (a seed runs as before until the first frame is lost). The motor board's frames
  // mostly (a stop, the head, the moves, the motors, a question), the display board's now
  // and then (a footer, a label, a title, the screen's clear).
  void loseAFrame() {
    const bool display = lostFrameChance(5) == 0;
    SimBoard& board = display ? static_cast<SimBoard&>(soak_.machine.display())
                              : static_cast<SimBoard&>(soak_.machine.motor());
    SimFaults& faults = board.faults();
    if (!faults.loseFrameWith.empty()) return;
    faultStruck();
    const auto draw = [this](const auto& kinds) {
      int total = 0;
      for (const LostFrameKind& kind : kinds) total += kind.weight;
      int pick = lostFrameChance(total);
      for (const LostFrameKind& kind : kinds) {
        if ((pick -= kind.weight) < 0) return kind;
      }
      return kinds[0];
    };
    const LostFrameKind kind = display ? draw(kDisplayFrames) : draw(kMotorFrames);
    const int after = lostFrameChance(kind.passBefore + 1);
    const std::set<std::string>& kinds = soak_.settings.lostFrameKinds;
    if (!kinds.empty() && kinds.count(kind.name) == 0) return;
    faults.loseFrameWith = soak_.settings.lostFramesByCode ? kind.code : lostFrameText(kind);
    faults.loseFrameAfter = after;
    if (display) displayDamagedSinceTitle_ = true;
    soak_.note(std::string("a frame to the ") + (display ? "display" : "motor") + " board with " +
               kind.name + " to be lost, after " + std::to_string(faults.loseFrameAfter) +
               " such frames");
    armed_ = armedFaults();
  }

  // Whether SOAK_LOST_FRAMES may name the kind: one the soak loses.
  static bool isLostFrameKind(const std::string& name) {
    const auto named = [&name](const auto& kinds) {
      return std::any_of(std::begin(kinds), std::end(kinds),
                         [&name](const LostFrameKind& kind) { return name == kind.name; });
    };
    return named(kMotorFrames) || named(kDisplayFrames);
  }

  // What marks a frame of the kind, for the board to lose the next frame holding it (the board
  // loses by text: the next frame holding this text). A command the program sends without
  // arguments is lost with whatever frame holds it, alone or with other commands packed behind
  // it (SEW OFF and a position question), by its bare code, where no frame of moves can spell
  // that code. Where one can, as a move's two speed letters (PK GO's "HG", STOP's "ST") or
  // those and the frame's checksum after them (ACTIVATE's "BF9"), only the command's own frame
  // whole, its checksum field included, marks it: no text marks such a command packed with
  // others without also marking frames of moves, so a frame packing it is not lost by it.
  static std::string lostFrameText(const LostFrameKind& kind) {
    return kind.alone && aFrameOfMovesCanSpell(kind.code) ? motorFrame(kind.code)
                                                           : std::string(kind.code);
  }

  // Whether a fault on the cables struck the key just pressed: one armed before it was used up
  // by its bytes, what the display board sends is held back, or its line chatters (noise came
  // together with the key's bytes: the noise itself makes a key message's two bytes every few
  // hundred of its bytes, so a key inside it can be told from none). The cables count as faulty
  // from then on.
  bool keyStruck(const ArmedFaults& before) {
    const ArmedFaults now = armedFaults();
    const bool struck =
        soak_.settings.cableFaults &&
        (!std::equal(now.begin(), now.begin() + kByteFaults, before.begin()) ||
         soak_.machine.display().faults().sendDelayMs != 0 || displayLineChatters());
    faultStruck();
    if (struck) lastFaultAt_ = lastByteFaultAt_ = tickCount();
    return struck;
  }

  // Notes the faults that struck since the last look (the soak looks at every pass).
  void followTheFaults() { faultStruck(); }

  // No fault on either cable for a while (and none waiting to strike): what the program does
  // with the head then takes no longer than on a sound link.
  bool linkQuiet() { return quietSince(lastFaultAt_, kLinkSettledMs); }

  // No byte dropped, damaged, split or held back on either cable, nor a line chattering, for a
  // while (and none waiting to strike): what the boards answer comes as on a sound link. A frame lost to a
  // board is the program's to find out from the readings.
  bool bytesQuiet() { return quietSince(lastByteFaultAt_, kLinkSettledMs); }

  // No fault on either cable for as long as the program takes to find an answer missing and
  // have it by asking again (and none waiting to strike, no byte still held back): a key's
  // answer, and the panel's, then take no longer than on a sound link.
  bool quietForThePanel() {
    return tickCount() >= heldBackUntil_ && quietSince(lastFaultAt_, kAskedAgainMs);
  }

  // A limit switch moved to just past the carriage (right or front), as a frame knocked out
  // of place; back where it belongs a few seconds later.
  void moveALimitIntoTheWay() {
    if (limitRestoreAt_ != 0) return;
    SimMotorBoard& motor = soak_.machine.motor();
    const std::array<double, 2> at = motor.positionInches();
    if (soak_.chance(2) == 0) {
      motor.setTravelInches({at[0] + soak_.between(0.2, 2), travel_[1]});
    } else {
      motor.setTravelInches({travel_[0], at[1] + soak_.between(0.2, 2)});
    }
    ++soak_.report.limitsMoved;
    soak_.limitRecord = recordTimeline(motor);
    soak_.note("limit switch moved into the way");
    limitRestoreAt_ = tickCount() + 1000 + soak_.chance(4000);
  }

  // A limit switch the soak moved puts back where it belongs, at once (before the self test,
  // which reads the switches and rightly will not start against one in the way).
  void restoreLimitsNow() {
    if (limitRestoreAt_ != 0) restoreLimits();
  }

  // No limit switch is hit but one the soak moved into the way (or shortly before it went back).
  void checkLimitHits(SimMotorBoard& motor) {
    if (limitMoved()) return;
    for (const std::string& line : motor.limitLog()) soak_.violation("limit switch hit", line);
  }

  // The operator pushed the carriage while a key's action ran (the motors not yet engaged for
  // its move): the action finds the carriage elsewhere than it read it, and says so.
  void pushedDuringAnAction() { pushedDuringAnActionAt_ = tickCount(); }

  // Faults the soak made itself: on the cables, a limit switch it moved into the way, or a
  // push under an action.
  bool soakMadeFaults() const {
    return soak_.settings.cableFaults || limitMoved() ||
           (pushedDuringAnActionAt_ >= 0 &&
            tickCount() - pushedDuringAnActionAt_ < kPushAnsweredWithinMs);
  }

  // The display board answers no display command: a frame damaged on its cable leaves a
  // screen the program cannot know of, until the next screen is drawn.
  bool displayDamagedSinceTitle() {
    faultStruck();
    return displayDamagedSinceTitle_;
  }
  // When a frame to the display board was last damaged on its cable (-1: never).
  std::int64_t displayFrameDamagedAt() {
    faultStruck();
    return displayFrameDamagedAt_;
  }
  void titleChanged() { displayDamagedSinceTitle_ = false; }

 private:
  // Where armedFaults holds the byte damaged in the next frame to the display board, and the
  // frames to be lost to each board.
  static constexpr std::size_t kDisplayFrameDamage = 6;
  static constexpr std::size_t kMotorFrameLost = kByteFaults;
  static constexpr std::size_t kDisplayFrameLost = kByteFaults + 1;

  int lostFrameChance(int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(lostFrameRandom_);
  }
  int chatterChance(int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(chatterRandom_);
  }

  // Whether the display board's line chatters now, or did or will within the time in which
  // bytes come together: the chatter planned next counts too, as it begins only at the soak's
  // next look (a key pressed in the millisecond before has its bytes among the noise).
  bool displayLineChatters() {
    const SimLineChatter& chatter = soak_.machine.display().faults().lineChatter;
    const std::int64_t now = tickCount();
    const std::vector<SimLineChatter>& planned = chatterPlan_[1];
    const bool beginsSoon =
        !planned.empty() && planned.back().fromMs <= now + kDisplayBytesTogetherMs;
    return beginsSoon || (chatter.forMs > 0 && now >= chatter.fromMs - kDisplayBytesTogetherMs &&
                          now <= chatter.fromMs + chatter.forMs + kDisplayBytesTogetherMs);
  }

  std::array<SimBoard*, 2> boards() {
    return {&soak_.machine.motor(), &soak_.machine.display()};
  }

  // A chatter planned to begin by now begins (from now: a line that chatters already takes up
  // the new one's pace).
  void chatterWhenDue() {
    const std::array<SimBoard*, 2> lines = boards();
    for (std::size_t line = 0; line < lines.size(); ++line) {
      std::vector<SimLineChatter>& plan = chatterPlan_[line];
      if (plan.empty() || plan.back().fromMs > tickCount()) continue;
      SimLineChatter chatter = plan.back();
      plan.pop_back();
      chatter.fromMs = tickCount();
      lines[line]->faults().lineChatter = chatter;
      chatterEndsAt_ = std::max(chatterEndsAt_, chatter.fromMs + chatter.forMs);
      ++soak_.report.faults;
      soak_.note(std::string("the ") + (line == 0 ? "motor" : "display") +
                 " board's line chatters for " + std::to_string(chatter.forMs) +
                 " ms, a byte every " + std::to_string(chatter.everyUs) + " us");
    }
  }

  // On the faulty link the head's stands are judged only this long after the last fault.
  static constexpr std::int64_t kLinkSettledMs = 3000;
  // A sound cable's answer begins within a frame's time; a program that has none by then asks
  // again, and has it a frame later: the move writer's longest wait for an answer (500 ms)
  // covers both. The panel and a key's answer are judged from then on.
  static constexpr std::int64_t kAskedAgainMs = 500;
  // How long an action's answer to a push under it may take to show.
  static constexpr std::int64_t kPushAnsweredWithinMs = 5000;

  bool quietSince(const std::int64_t& lastFault, std::int64_t settledMs) {
    if (!soak_.settings.cableFaults) return true;
    faultStruck();
    if (faultsEndAt_ != 0 || tickCount() - lastFault < settledMs) return false;
    for (SimBoard* board : {static_cast<SimBoard*>(&soak_.machine.motor()),
                            static_cast<SimBoard*>(&soak_.machine.display())}) {
      const SimFaults& faults = board->faults();
      if (faults.dropSentBytes != 0 || faults.corruptSentByte >= 0 ||
          faults.corruptReceivedByte >= 0 || faults.splitAnswerAt >= 0 || faults.sendDelayMs != 0) {
        return false;
      }
    }
    return true;
  }

  bool limitMoved() const { return limitRestoreAt_ != 0 || tickCount() < limitGraceUntil_; }

  // A hit the moved switch made shortly before it went back is still the soak's doing.
  void restoreLimits() {
    soak_.machine.motor().setTravelInches(travel_);
    soak_.note("limit switch back in place");
    limitRestoreAt_ = 0;
    limitGraceUntil_ = tickCount() + 1000;
  }

  // Whether an armed fault struck since the last look: a fault counts from when it struck, not
  // from when it was armed (it may wait long for bytes to strike, a key's among them).
  bool faultStruck() {
    // A line's chatter is a fault for as long as it lasts.
    if (chatterEndsAt_ > 0) {
      const std::int64_t heard = std::min(tickCount(), chatterEndsAt_);
      lastFaultAt_ = std::max(lastFaultAt_, heard);
      lastByteFaultAt_ = std::max(lastByteFaultAt_, heard);
    }
    const ArmedFaults now = armedFaults();
    const bool struck = soak_.settings.cableFaults && now != armed_;
    if (struck) lastFaultAt_ = tickCount();
    if (struck && !std::equal(now.begin(), now.begin() + kByteFaults, armed_.begin())) {
      lastByteFaultAt_ = tickCount();
    }
    const bool displayFrameDamaged = armed_[kDisplayFrameDamage] >= 0 && now[kDisplayFrameDamage] < 0;
    const bool displayFrameLost = armed_[kDisplayFrameLost] != 0 && now[kDisplayFrameLost] == 0;
    if (displayFrameLost || (armed_[kMotorFrameLost] != 0 && now[kMotorFrameLost] == 0)) {
      ++soak_.report.framesLost;
    }
    if (displayFrameDamaged || displayFrameLost) {
      displayFrameDamagedAt_ = tickCount();
      displayDamagedSinceTitle_ = true;
      soak_.note(displayFrameLost ? "a frame to the display board lost on its cable"
                                  : "a frame to the display board damaged on its cable");
    }
    if (armed_[kMotorFrameLost] != 0 && now[kMotorFrameLost] == 0) {
      soak_.note("a frame to the motor board lost on its cable");
    }
    armed_ = now;
    return struck;
  }

  SoakContext& soak_;
  std::array<double, 2> travel_;  // where the limit switches belong
  std::int64_t faultsEndAt_ = 0;
  std::int64_t limitRestoreAt_ = 0;
  std::int64_t limitGraceUntil_ = 0;
  std::int64_t pushedDuringAnActionAt_ = -1;    // -1: never
  std::int64_t lastFaultAt_ = -kLinkSettledMs;  // the last fault armed, or struck
  std::int64_t lastByteFaultAt_ = -kLinkSettledMs;  // the same of the bytes' faults
  std::int64_t heldBackUntil_ = 0;  // the last byte held back on a cable comes by then
  std::mt19937_64 lostFrameRandom_;
  std::mt19937_64 chatterRandom_;
  std::array<std::vector<SimLineChatter>, 2> chatterPlan_;  // the motor's line, the display's
  std::int64_t chatterEndsAt_ = 0;  // the last chatter begun ends then (0: none yet)
  ArmedFaults armed_{};                         // the armed faults as last looked at
  bool displayDamagedSinceTitle_ = false;  // a fault on the display cable since the title changed
  std::int64_t displayFrameDamagedAt_ = -1;
};

}  // namespace farnolia::soak
