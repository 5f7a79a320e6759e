#pragma once

// The panel says what the machine does: no stopped screen while the carriage moves or the run
// cuts the thread, no SEWING over an idle machine, no screen of a machine at rest (READY,
// PATTERN DONE, TRIM PAUSE, ...) over a moving carriage, Motors Off and messages that say the
// motors are off only with the board's motors off, and on a sound link no red fault footer but
// the ones the soak caused itself. Also what the panel shows and since when, which the
// operator and the other judges read.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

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

  // Notes what the panel shows, and since when.
  void follow() {
    KeysLook keys;
    const SimScreen& screen = soak_.machine.display().screen();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      keys[k] = screen.keys[k].enabled ? screen.keys[k].lines[0] + "|" + screen.keys[k].lines[1] : "";
    }
    if (keys != shownKeys_) {
      shownKeys_ = std::move(keys);
      keysShownSince_ = tickCount();
    }
    PanelLook look = panelLook();
    if (look == shownLook_) return;
    if (look.rows[SimTextLayout::kTitleRow] != shownLook_.rows[SimTextLayout::kTitleRow]) {
      cables_.titleChanged();
    }
    shownLook_ = std::move(look);
    shownSince_ = tickCount();
  }

  std::int64_t shownSince() const { return shownSince_; }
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
    const std::string title = upperCase(trimmedText(panel.title));
    const std::string doing = "in " + currentProcedure;
    const bool stoppedShown = title == kStoppedTitle;
    violationOnce(stoppedShown && motor.moving(), stoppedWhileMoving_,
                  "stopped screen while the carriage moves", doing);
    violationOnce(stoppedShown && tickCount() < cuttingUntil, stoppedWhileCutting_,
                  "stopped screen while the thread is cut", doing);
    violationOnce(title == kMotorsOffTitle && motor.engaged(), motorsOffWhileEngaged_,
                  "Motors Off shown with the motors engaged", doing);
    // SEWING stands only while a run is on; a screen for a machine at rest only while the
    // carriage stands (or the footer says where it goes).
    const bool shownAsDrawn = !cables_.displayDamagedSinceTitle();
    violationOnce(heldFor(shownAsDrawn && title == kSewingTitle && !machineBusy(),
                          sewingOverIdleSince_),
                  sewingOverIdle_, "sewing screen over an idle machine", doing);
    const bool saysItMoves = footerSaysTheCarriageMoves(panel.footer);
    const bool restingOverMoving = shownAsDrawn && isRestingTitle(title) && !saysItMoves &&
                                   motor.engaged() && motor.moving();
    violationOnce(heldFor(restingOverMoving, restingOverMovingSince_), restingOverMoving_,
                  title + " over a moving carriage", doing);
    const bool red = panel.backlight == 1 || panel.backlight == 3;
    const std::string fault =
        red && isFaultFooter(panel.footer) ? title + ": " + trimmedText(panel.footer) : "";
    if (!fault.empty() && fault != faultShown_ && !cables_.soakMadeFaults()) {
      soak_.violation("fault shown on a sound link", fault + " " + doing);
    }
    faultShown_ = fault;
  }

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
    for (std::size_t key = 0; key < 8; ++key) {
      look.labels[key] = screen.keys[key].enabled ? (screen.keys[key].inverted ? 2 : 1) : 0;
    }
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
  void violationOnce(bool holds, bool& held, const std::string& kind, const std::string& what) {
    if (holds && !held) soak_.violation(kind, what);
    held = holds;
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
  std::string faultShown_;
};

}  // namespace farnolia::soak
