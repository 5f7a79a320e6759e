#pragma once

// The panel says what the machine does: no stopped screen while the carriage moves or the run
// cuts the thread, no SEWING over an idle machine, no screen of a machine at rest (READY,
// PATTERN DONE, TRIM PAUSE, ...) over a moving carriage, no footer that says the carriage
// moves (GOING TO START, STOPPING) over a carriage that stood for 2 s, Motors Off and
// messages that say the motors are off only with the board's motors off, and on a sound link no
// red fault footer but the ones the soak caused itself. Also what the panel shows and since when, which the
// operator and the other judges read.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machinewindow/machine_busy.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "support/soak_cables.h"
#include "support/soak_context.h"

namespace farnolia::soak {

class PanelJudge {
 public:
  PanelJudge(SoakContext& soak, CableFaults& cables) : soak_(soak), cables_(cables) {}

  // The keys' labels as shown (empty: none).
  using KeysLook = std::array<std::string, 8>;

  // Notes what the panel shows, and since when. Looked at on every pass of the event loop: the
  // screen is compared with what was noted in place, and noted again only when it changed.
  void follow() {
    readTheDisplaysCommands();
    const SimScreen& screen = soak_.machine.display().screen();
    if (!keysShownAre(screen)) {
      for (std::size_t k = 0; k < shownKeys_.size(); ++k) shownKeys_[k] = keyLook(screen.keys[k]);
      keysShownSince_ = tickCount();
    }
    if (lookShownIs(screen)) return;
    PanelLook look = panelLook();
    if (look.rows[SimTextLayout::kTitleRow] != shownLook_.rows[SimTextLayout::kTitleRow]) {
      cables_.titleChanged();
      titleChangedAt_ = tickCount();
    }
    shownLook_ = std::move(look);
    shownSince_ = tickCount();
  }

  std::int64_t shownSince() const { return shownSince_; }
  // The footers the display board took, a footer written again as it stood included.
  int footerWrites() const { return footerWrites_; }
  // No frame to the display board damaged on its cable since the screen was last cleared:
  // every label shown is one the program drew (a damaged clear leaves the labels before it).
  bool labelsAsDrawn() { return cables_.displayFrameDamagedAt() < clearedAt_; }
  // The display board's logs were cleared.
  void displayLogCleared() { displayLooked_ = 0; }
  bool standsFor(std::int64_t ms) const { return tickCount() - shownSince_ >= ms; }
  const KeysLook& shownKeys() const { return shownKeys_; }
  std::int64_t keysShownSince() const { return keysShownSince_; }

  bool labelShown(int key) const {
    const SimKeyLabel& label = soak_.machine.display().screen().keys[static_cast<std::size_t>(key - 1)];
    return label.enabled && !trimmedText(label.lines[0] + label.lines[1]).empty();
  }

  // What the display board shows against what the motor board does.
  void check(SimMotorBoard& motor, std::int64_t cuttingUntil) {
    const SimScreen& panel = soak_.machine.display().screen();
    readTitleAndFooter(panel);
    const std::string& title = title_;
    const auto doing = [] { return "in " + currentProcedure; };
    // A title left over where a frame to the display was lost or damaged since the title last
    // changed (its own frame among them) is none the program drew: it cannot tell.
    const bool titleAsDrawn = cables_.displayFrameDamagedAt() < titleChangedAt_;
    const bool stoppedShown = titleAsDrawn && title == kStoppedTitle;
    violationOnce(stoppedShown && motor.moving(), stoppedWhileMoving_,
                  "stopped screen while the carriage moves", doing);
    violationOnce(stoppedShown && tickCount() < cuttingUntil, stoppedWhileCutting_,
                  "stopped screen while the thread is cut", doing);
    violationOnce(titleAsDrawn && title == kMotorsOffTitle && motor.engaged(), motorsOffWhileEngaged_,
                  "Motors Off shown with the motors engaged", doing);
    // SEWING stands only while a run is on; a screen for a machine at rest only while the
    // carriage stands (or the footer says where it goes).
    const bool shownAsDrawn = !cables_.displayDamagedSinceTitle();
    violationOnce(heldFor(shownAsDrawn && title == kSewingTitle && !machineBusy(),
                          sewingOverIdleSince_),
                  sewingOverIdle_, "sewing screen over an idle machine", doing);
    const bool restingOverMoving = shownAsDrawn && restingTitle_ && !footerSaysItMoves_ &&
                                   motor.engaged() && motor.moving();
    const bool restingOverMovingHeld = heldFor(restingOverMoving, restingOverMovingSince_);
    if (restingOverMovingHeld && !restingOverMoving_) {
      soak_.violation(title + " over a moving carriage", doing());
    }
    restingOverMoving_ = restingOverMovingHeld;
    checkMovingFooterOverAStand(motor);
    const bool red = panel.backlight == 1 || panel.backlight == 3;
    // (Only a fault shown is spelt out: most looks find none.)
    if (!(red && faultFooter_)) {
      faultShown_.clear();
      return;
    }
    std::string fault = title + ": " + trimmedText(panel.footer);
    if (fault != faultShown_ && !cables_.soakMadeFaults()) {
      soak_.violation("fault shown on a sound link", fault + " " + doing());
    }
    faultShown_ = std::move(fault);
  }

  // A footer that says the carriage goes somewhere or stops (GOING TO START, STOPPING, ONE
  // MOMENT, ...) stands over a standing carriage only as long as the program takes to find it
  // arrived or stood and say what comes next: two seconds at most. On the faulty link the stand
  // counts from when the program could have had a missing answer by asking again.
  void checkMovingFooter(SimMotorBoard& motor) {
    readTitleAndFooter(soak_.machine.display().screen());
    checkMovingFooterOverAStand(motor);
  }

  // The operator pressed a key that may start an action of its own.
  void operatorKeyPressed() { operatorKeyAt_ = tickCount(); }

 private:
  // Judged only as the program wrote it: no frame to the display board damaged or lost since
  // the board took the footer (a footer whose frame was lost leaves the one before it, also
  // under a title drawn since). A new action that writes the same footer again (a key pressed
  // since the stand began) begins a stand of its own.
  void checkMovingFooterOverAStand(SimMotorBoard& motor) {
    const std::int64_t now = tickCount();
    const bool footerAsDrawn = cables_.displayFrameDamagedAt() < footerWrittenAt_;
    const bool holds = footerAsDrawn && footerSaysItMoves_ && !motor.moving();
    const bool writtenByANewAction =
        operatorKeyAt_ >= footerOverAStandSince_ && footerWrittenAt_ >= operatorKeyAt_;
    if (!holds || rawFooter_ != standingFooter_ || writtenByANewAction) {
      standingFooter_ = holds ? rawFooter_ : std::string();
      footerOverAStandSince_ = now;
      footerOverAStandFlagged_ = false;
    }
    if (!cables_.quietForThePanel()) footerOverAStandSince_ = now;
    if (!holds || footerOverAStandFlagged_ || now - footerOverAStandSince_ <= kFooterOverAStandMs) {
      return;
    }
    soak_.violation(upperCase(trimmedText(standingFooter_)) + " over a standing carriage for over 2 s",
                    "since " + std::to_string(footerOverAStandSince_) + " ms on screen " +
                        std::to_string(currentScreen) + " in " + currentProcedure);
    footerOverAStandFlagged_ = true;
  }

 public:
  // A message that tells the motors are off comes only once the board has them off.
  void checkMessage(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool saysOff = lower.find("motors are now off") != std::string::npos ||
                         lower.find("motors are off") != std::string::npos;
    if (saysOff && soak_.machine.motor().engaged()) {
      soak_.violation("message says the motors are off while they are engaged", text.substr(0, 60));
    }
  }

 private:
  static constexpr const char* kStoppedTitle = "SEWING STOPPED";
  static constexpr const char* kMotorsOffTitle = "MOTORS OFF";
  static constexpr const char* kSewingTitle = "SEWING";
  // The longest such a footer stands over a standing carriage on a sound link is some 1.2 s:
  // the head's stop and the foot's, the readings and the next screen's labels.
  static constexpr std::int64_t kFooterOverAStandMs = 2000;

  // What the panel shows, as the operator sees it.
  struct PanelLook {
    std::array<std::string, SimTextLayout::kRows> rows;
    std::array<int, 8> labels{};  // 0 none, 1 shown, 2 shown inverted
    int backlight = 0;
    bool reversed = false;
    int graphicBlocks = 0;
    std::string message;
    bool operator==(const PanelLook&) const = default;
  };

  PanelLook panelLook() const {
    const SimScreen& screen = soak_.machine.display().screen();
    PanelLook look{screen.rows, {}, screen.backlight, screen.reversed, screen.graphicBlocks,
                   screen.message + screen.firmwareScreen};
    for (std::size_t key = 0; key < 8; ++key) look.labels[key] = labelLook(screen.keys[key]);
    return look;
  }

  static bool isFaultFooter(const std::string& footer) {
    static const std::set<std::string> kFaults = {kOffThePathFooter, kNotArrivedFooter,
                                                  kFrameRefusedFooter, kNoPositionFooter,
                                                  kMovesRefusedFooter};
    return kFaults.count(trimmedText(footer)) != 0;
  }

  // Screens that show a machine at rest, waiting for a key.
  static bool isRestingTitle(const std::string& title) {
    static const std::set<std::string> kResting = {
        "READY",        "PATTERN DONE", "MAIN MENU", "DONE OPTIONS", "AT START",
        "START BOBBIN", "SECTION START", "TRIM PAUSE", "MOVED AWAY", "PLACEMENT MENU"};
    return kResting.count(title) != 0;
  }

  // A condition of the panel counted once each time it begins.
  template <typename What>
  void violationOnce(bool holds, bool& held, const char* kind, const What& what) {
    if (holds && !held) soak_.violation(kind, what());
    held = holds;
  }

  // The display board's commands since the last look: its footers and its clears.
  void readTheDisplaysCommands() {
    const std::vector<std::string>& commands = soak_.machine.display().commandLog();
    for (displayLooked_ = std::min(displayLooked_, commands.size());
         displayLooked_ < commands.size(); ++displayLooked_) {
      const std::string& command = commands[displayLooked_];
      if (command.rfind("FOOTER TEXT", 0) == 0) {
        ++footerWrites_;
        footerWrittenAt_ = tickCount();
      }
      if (command.rfind("CLEAR DISPLAY", 0) == 0) clearedAt_ = tickCount();
    }
  }

  // The title and the footer as judged (upper case, trimmed), read again when they changed.
  void readTitleAndFooter(const SimScreen& panel) {
    if (panel.title != rawTitle_) {
      rawTitle_ = panel.title;
      title_ = upperCase(trimmedText(panel.title));
      restingTitle_ = isRestingTitle(title_);
    }
    if (panel.footer != rawFooter_) {
      rawFooter_ = panel.footer;
      footerSaysItMoves_ = footerSaysTheCarriageMoves(panel.footer);
      faultFooter_ = isFaultFooter(panel.footer);
    }
  }

  // A key's label as noted: its two lines, or empty when none is given.
  static std::string keyLook(const SimKeyLabel& label) {
    return label.enabled ? label.lines[0] + "|" + label.lines[1] : std::string();
  }
  bool keysShownAre(const SimScreen& screen) const {
    for (std::size_t k = 0; k < shownKeys_.size(); ++k) {
      const SimKeyLabel& label = screen.keys[k];
      const std::string& noted = shownKeys_[k];
      if (!label.enabled) {
        if (!noted.empty()) return false;
        continue;
      }
      const std::size_t first = label.lines[0].size();
      if (noted.size() != first + 1 + label.lines[1].size() ||
          noted.compare(0, first, label.lines[0]) != 0 || noted[first] != '|' ||
          noted.compare(first + 1, std::string::npos, label.lines[1]) != 0) {
        return false;
      }
    }
    return true;
  }
  bool lookShownIs(const SimScreen& screen) const {
    const PanelLook& noted = shownLook_;
    if (noted.rows != screen.rows || noted.backlight != screen.backlight ||
        noted.reversed != screen.reversed || noted.graphicBlocks != screen.graphicBlocks) {
      return false;
    }
    for (std::size_t key = 0; key < 8; ++key) {
      if (noted.labels[key] != labelLook(screen.keys[key])) return false;
    }
    const std::size_t message = screen.message.size();
    return noted.message.size() == message + screen.firmwareScreen.size() &&
           noted.message.compare(0, message, screen.message) == 0 &&
           noted.message.compare(message, std::string::npos, screen.firmwareScreen) == 0;
  }
  static int labelLook(const SimKeyLabel& label) {
    return label.enabled ? (label.inverted ? 2 : 1) : 0;
  }

  // Whether `holds` has held for kStillScreenMs, since `since` (-1 while it does not hold).
  static bool heldFor(bool holds, std::int64_t& since) {
    if (!holds) {
      since = -1;
      return false;
    }
    if (since < 0) since = tickCount();
    return tickCount() - since > kStillScreenMs;
  }

  SoakContext& soak_;
  CableFaults& cables_;
  PanelLook shownLook_;
  std::int64_t shownSince_ = 0;
  KeysLook shownKeys_;
  std::int64_t keysShownSince_ = 0;
  bool stoppedWhileMoving_ = false;
  bool stoppedWhileCutting_ = false;
  bool motorsOffWhileEngaged_ = false;
  std::int64_t sewingOverIdleSince_ = -1;
  std::int64_t restingOverMovingSince_ = -1;
  bool sewingOverIdle_ = false;
  bool restingOverMoving_ = false;
  // The title and footer last read, and what they say.
  std::string rawTitle_, rawFooter_, title_;
  bool restingTitle_ = false, footerSaysItMoves_ = false, faultFooter_ = false;
  std::string faultShown_;  // the fault the panel showed at the last look (empty: none)
  // The footer that says the carriage moves, shown over a standing carriage since then (empty:
  // none), and whether that stand was flagged.
  std::string standingFooter_;
  std::int64_t footerOverAStandSince_ = 0;
  bool footerOverAStandFlagged_ = false;
  std::size_t displayLooked_ = 0;  // the display board's commands read so far
  int footerWrites_ = 0;
  std::int64_t clearedAt_ = 0;       // the display last cleared
  std::int64_t titleChangedAt_ = 0;  // the title row last changed
  std::int64_t footerWrittenAt_ = 0;  // the display board last took a footer
  std::int64_t operatorKeyAt_ = -1;   // the operator last pressed a key (-1: never)
};

}  // namespace farnolia::soak
