/*
 * Keeps what an eight-key display board shows and sends the commands that draw it. Loading a
 * screen copies its record, adjusts the keys to the machine head and then either clears and
 * redraws the display or, when one TEXT3 screen follows another, can write over the lines already
 * there. Later calls change keys, title, footer or back light without redrawing the rest. Flags
 * shared between the methods remember keys held back, keys covered for a while, and which footer
 * stands on the display and why, so that the earlier state can be brought back.
 */
#include "frontpanel/front_panel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "common/number_text.h"
#include "frontpanel/text_layout.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinewindow/sew_parameters.h"
#include "shell/startup.h"

namespace farnolia {

clsFrontPanel frontPanel;

namespace {

constexpr int kTensionScreen = 71;
constexpr const char* kDefaultPanelTension = "0.30";

std::size_t keyIndex(int idx) {
  // The checked way from key numbers 1..8 to array places 0..7; other numbers throw.
  if (idx < 1 || idx > 8) throw std::out_of_range("key " + std::to_string(idx) + " is not 1..8");
  return static_cast<std::size_t>(idx - 1);
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void setFlags(ScreenRecord& fields, std::initializer_list<std::size_t> which, const char* value) {
  for (const std::size_t field : which) fields[field] = value;
}

}  // namespace

std::string backlightCommand(const std::string& word) {
  const std::string lower = lowerCase(word);
  if (lower == "blue") return "BACKLIGHT BLUE";
  if (lower == "red") return "BACKLIGHT RED";
  return "BACKLIGHT BOTH";
}

// Brings a tension to four characters by adding zeros and cutting, without rounding: "0.3" becomes
// "0.30" and "0.456" becomes "0.45". A value outside 0.02 to 0.98 gives the default; "1" becomes
// "1000" and so gives "0.30".
std::string paddedTension(const std::string& tension) {
  const std::string padded = (tension + "0000").substr(0, 4);
  const double value = leadingNumber(padded);
  if (!(value >= 0.02 && value <= 0.98)) return kDefaultPanelTension;
  return padded;
}

const std::string& clsFrontPanel::ktMode() {
  if (ktMode_.empty()) ktMode_ = "KESTRAVA";
  return ktMode_;
}

const std::string& clsFrontPanel::buttonText(int idx) const { return buttonText_[keyIndex(idx)]; }

std::string clsFrontPanel::buttonEnable(int idx) const {
  // Unlike the other key accessors this returns empty text for a bad number instead of throwing.
  if (idx < 1 || idx > 8) return {};
  return buttonEnable_[keyIndex(idx)];
}

const std::string& clsFrontPanel::buttonInvert(int idx) const {
  return buttonInvert_[keyIndex(idx)];
}

void clsFrontPanel::letButtonText(int idx, const std::string& textVal) {
  buttonText_[keyIndex(idx)] = textVal;
}

void clsFrontPanel::letButtonEnable(int idx, const std::string& endis) {
  buttonEnable_[keyIndex(idx)] = endis;
}

void clsFrontPanel::letButtonInvert(int idx, const std::string& inv) {
  buttonInvert_[keyIndex(idx)] = inv;
}

// Works on the copy in screenFields_, so the screen table keeps its own values. The flags are set
// both ways: head 22 gets a key turned on even where the record has it off.
void clsFrontPanel::applyKeyOverrides(int enumVal) {
  using screenfield::enable;
  using screenfield::invert;
  const std::string& model = sewModelCode;
  const bool head22 = model == "22";
  switch (enumVal) {
    case 19:
      setFlags(screenFields_, {enable(2), enable(6)}, head22 ? "1" : "0");
      break;
    case 12:
      setFlags(screenFields_, {enable(3)},
               model == "16" || model == "21" || model == "22" ? "0" : "1");
      break;
    case 17:
      if (SewParameters.placementMethod == "Two Points" ||
          SewParameters.placementMethod == "One Point") {
        setFlags(screenFields_, {enable(1), invert(1), enable(5), invert(5)}, "0");
      }
      break;
    case 9:
    case 52:
    case 53:
    case 56:
    case 57:
      setFlags(screenFields_, {enable(2)}, head22 ? "1" : "0");
      // Cut Thread where the file puts it elsewhere: only the 8-series head has a cutter, and
      // on any other the key would stand the panel still for the cut's whole course.
      if (!head22 && enumVal == 9) setFlags(screenFields_, {enable(1)}, "0");
      if (!head22 && enumVal == 57) setFlags(screenFields_, {enable(5)}, "0");
      break;
    case 34:
      if (model == "16") {
        setFlags(screenFields_, {enable(1), enable(2), enable(3)}, "0");
      } else {
        setFlags(screenFields_, {enable(2)}, head22 ? "1" : "0");
      }
      break;
    default:
      break;
  }
}

void clsFrontPanel::takeRecord(int enumVal, const ScreenTable& screens) {
  // Both callers have checked that the handle is 1..kLastScreenHandle. A missing record throws
  // before a field is changed, so the previous screen's state stays whole.
  const std::optional<ScreenRecord>& record = screens[static_cast<std::size_t>(enumVal)];
  if (!record) throw std::out_of_range("screen " + std::to_string(enumVal) + " has no record");
  screenFields_ = *record;
  // Must come before the loop below, which copies the enable and invert flags to the keys.
  applyKeyOverrides(enumVal);
  mode = screenFields_[screenfield::kScreenMode];
  backLight = screenFields_[screenfield::kBackColor];
  titleText = screenFields_[screenfield::kHeader];
  titleInvert = "0";
  for (int n = 1; n <= 8; ++n) {
    letButtonText(n, screenFields_[screenfield::keyText(n)]);
    letButtonEnable(n, screenFields_[screenfield::enable(n)]);
    letButtonInvert(n, screenFields_[screenfield::invert(n)]);
  }
  footerText = screenFields_[screenfield::kFooter];
  footerInvert = "0";
}

void clsFrontPanel::loadME(int enumVal, const ScreenTable& screens) {
  if (enumVal < 0 || enumVal > kLastScreenHandle) {
    throw std::out_of_range("screen " + std::to_string(enumVal) + " is not 0..200");
  }
  // Handle 0 is the logo: it takes no record, and mode, keys and footer keep the last screen's
  // values.
  if (enumVal != 0) takeRecord(enumVal, screens);
  loadFPScreen(enumVal);
  if (enumVal == kTensionScreen) showTensionTitle();
}

// Returns true when only the record has been taken and the caller has to write the lines; false
// means the screen is drawn in full already. Writing over needs TEXT3 before and after; the logo,
// the tension screen and handles out of range go through loadME().
bool clsFrontPanel::takeRecordToDrawOver(int enumVal, const ScreenTable& screens) {
  const bool text3Shown = textScreenShown_ && mode == "TEXT3";
  if (!text3Shown || enumVal <= 0 || enumVal > kLastScreenHandle || enumVal == kTensionScreen) {
    loadME(enumVal, screens);
    return false;
  }
  takeRecord(enumVal, screens);
  if (mode != "TEXT3") {
    loadFPScreen(enumVal);
    return false;
  }
  return true;
}

void clsFrontPanel::loadOverTheWork(int enumVal, const ScreenTable& screens,
                                    const std::function<std::string()>& footerOver,
                                    const std::function<void()>& betweenLines) {
  if (!takeRecordToDrawOver(enumVal, screens)) return;
  const auto lineDrawn = [&betweenLines] {
    if (betweenLines) betweenLines();
  };
  // The keys pressed after the one that starts the work, read with it, before the first line:
  // that line can say what they asked.
  lineDrawn();
  showFooterOver(footerOver());
  lineDrawn();
  keysDrawnOver_.fill(false);
  for (int n = 1; n <= 8; ++n) {
    sendKeyAsSet(n);
    lineDrawn();
  }
  setBackLight(backLight);
  sendTitle();
}

void clsFrontPanel::showFooterOver(const std::string& footerOver) {
  if (footerOver.empty()) {
    changeFooterText(footerText);
  } else if (footerShown_ != footerOver) {
    showWhatGoesOn(footerOver);
  } else {
    whatGoesOnShown_ = true;  // on the display already
  }
}

void clsFrontPanel::loadOver(int enumVal, const ScreenTable& screens,
                             const std::string& footerOver) {
  if (!takeRecordToDrawOver(enumVal, screens)) return;
  // Every line of a TEXT3 screen is written again; its header box is there already.
  showFooterOver(footerOver);
  setBackLight(backLight);
  sendTitle();
  keysDrawnOver_.fill(false);
  for (int n = 1; n <= 8; ++n) sendKeyAsSet(n);
}

void clsFrontPanel::showTensionTitle() {
  loadTension();
  currentTension = paddedTension(currentTension);
  titleText = "Tension: " + formatGeneral(10 * leadingNumber(currentTension));
  sendTitle();
}

void clsFrontPanel::sendTitle() {
  sendDisplayCommand("HEADER TEXT", centerText(titleText, kDisplayLineWidth));
}

void clsFrontPanel::loadFPScreen(int enumVal) {
  // The whole display is drawn afresh: no key held back before needs drawing over.
  keyHeldBack_.fill(false);
  keysDrawnOver_.fill(false);
  // For the logo, mode still holds the last screen's value, so the handle is tested too.
  textScreenShown_ = enumVal != 0 && mode == "TEXT3";
  footerShown_.clear();
  whatGoesOnShown_ = false;
  footerUnderFault_.reset();
  if (enumVal == 0) {
    sendDisplayCommand("DISPLAY LOGO");
    return;
  }
  sendDisplayCommand("CLEAR DISPLAY NORMAL");
  if (mode == "TEXT3") {
    sendDisplayCommand("HEADER BOX");
    sendTitle();
    for (int n = 1; n <= 8; ++n) {
      if (buttonEnable(n) == "1") sendKey(n, buttonText(n), buttonInvert(n));
    }
    sendDisplayCommand("FOOTER TEXT", leftJustify(footerText, kDisplayLineWidth, 1));
    footerShown_ = footerText;
  }
  sendDisplayCommand(backlightCommand(backLight));
}

std::string clsFrontPanel::formatHDbuttonText(const std::string& text, int key) const {
  // The namespace is needed: the bare name would find this member and call it without end. The
  // same holds in leftJustify().
  return farnolia::formatHDbuttonText(text, key);
}

std::string clsFrontPanel::leftJustify(const std::string& text, int width, int lines) const {
  return farnolia::leftJustify(text, width, lines);
}

void clsFrontPanel::sendKey(int n, const std::string& label, const std::string& invert) {
  // While keys are held only the number is noted, not the label; showHeldKeys() later sends what
  // the key has by then.
  if (keysHeld_) {
    keyHeldBack_[keyIndex(n)] = true;
    return;
  }
  sendDisplayCommand("HEADER KEY", std::to_string(n), formatHDbuttonText(label, n), invert);
}

void clsFrontPanel::setButtonText(const std::string& text, int buttonNum) {
  if (text == buttonText(buttonNum)) return;
  letButtonText(buttonNum, text);
  if (buttonEnable(buttonNum) == "1") sendKey(buttonNum, text, buttonInvert(buttonNum));
}

void clsFrontPanel::invertButtonText(const std::string& inv, int buttonNum) {
  if (inv == buttonInvert(buttonNum)) return;
  letButtonInvert(buttonNum, inv);
  if (buttonEnable(buttonNum) == "1") sendKey(buttonNum, buttonText(buttonNum), inv);
}

void clsFrontPanel::enableDisableButton(const std::string& endis, int buttonNum) {
  if (endis == buttonEnable(buttonNum)) {
    // For a bad number buttonEnable() gives empty text, which can equal endis; this call is made
    // for its throw.
    keyIndex(buttonNum);
    return;
  }
  letButtonEnable(buttonNum, endis);
  sendKeyAsSet(buttonNum);
}

void clsFrontPanel::sendKeyAsSet(int n) {
  if (buttonEnable(n) == "1") {
    sendKey(n, buttonText(n), buttonInvert(n));
  } else if (keysHeld_) {
    keyHeldBack_[keyIndex(n)] = true;
  } else {
    // Blanks write over the label; the key's text stays stored for when it is enabled again.
    sendDisplayCommand("HEADER KEY", std::to_string(n), std::string(18, ' '), "0");
  }
}

bool clsFrontPanel::keyHeldBack(int n) const { return keyHeldBack_[keyIndex(n)]; }

void clsFrontPanel::showHeldKeys(const std::function<void()>& betweenKeys) {
  // Lifted first, otherwise sendKeyAsSet() would hold the keys back again.
  keysHeld_ = false;
  for (int n = 1; n <= 8; ++n) {
    if (!std::exchange(keyHeldBack_[keyIndex(n)], false)) continue;
    sendKeyAsSet(n);
    if (betweenKeys) betweenKeys();
  }
}

void clsFrontPanel::quickDisableButton(int buttonNum) {
  // Changes the flag without a command, so the label stays on the display until the key is next
  // drawn. An empty flag is left empty.
  if (!buttonEnable_[keyIndex(buttonNum)].empty()) letButtonEnable(buttonNum, "0");
}

void clsFrontPanel::showKeysAsStops(const std::function<void()>& betweenKeys) {
  for (int n = 1; n <= 8; ++n) {
    // Marks exactly the keys covered now, so showKeysAsSet() restores those; text and flags of the
    // keys are not touched.
    keysDrawnOver_[keyIndex(n)] = buttonEnable(n) == "1";
    if (!keysDrawnOver_[keyIndex(n)]) continue;
    sendKey(n, kStopLabel, "0");
    if (betweenKeys) betweenKeys();
  }
}

void clsFrontPanel::hideKeysMeanwhile(const std::function<bool(int)>& hidden) {
  for (int n = 1; n <= 8; ++n) {
    if (buttonEnable(n) != "1" || !hidden(n)) continue;
    // Marks are only added here, so keys covered earlier are still restored. The blanks are sent
    // even while keys are held.
    keysDrawnOver_[keyIndex(n)] = true;
    sendDisplayCommand("HEADER KEY", std::to_string(n), std::string(18, ' '), "0");
  }
}

void clsFrontPanel::showKeysAsSet() {
  for (int n = 1; n <= 8; ++n) {
    if (std::exchange(keysDrawnOver_[keyIndex(n)], false)) sendKeyAsSet(n);
  }
}

void clsFrontPanel::setBackLight(const std::string& bColor) {
  backLight = bColor;
  sendDisplayCommand(backlightCommand(bColor));
}

// footerText is left alone, so the screen's own footer can return later. Both notes about the
// footer are dropped here, which is why the callers that need one set it after this call.
void clsFrontPanel::changeFooterText(const std::string& textFooter) {
  sendDisplayCommand("FOOTER TEXT", leftJustify(textFooter, kDisplayLineWidth, 1));
  footerShown_ = textFooter;
  whatGoesOnShown_ = false;
  footerUnderFault_.reset();
}

void clsFrontPanel::showWhatGoesOn(const std::string& textFooter) {
  changeFooterText(textFooter);
  whatGoesOnShown_ = true;
}

void clsFrontPanel::whatGoesOnEnded() {
  if (whatGoesOnShown_) changeFooterText(footerText);
}

void clsFrontPanel::showPassingFault(const std::string& textFooter) {
  // A second fault keeps what the first one covered: with "A" shown, then faults "B" and "C",
  // clearing brings back "A".
  const std::optional<FooterUnderFault> under =
      footerUnderFault_ ? footerUnderFault_ : FooterUnderFault{footerShown_, whatGoesOnShown_};
  changeFooterText(textFooter);
  footerUnderFault_ = under;
}

void clsFrontPanel::passingFaultCleared() {
  const std::optional<FooterUnderFault> under = std::exchange(footerUnderFault_, std::nullopt);
  // Nothing is remembered when another footer has replaced the fault since; that footer stays.
  if (!under) return;
  changeFooterText(under->text);
  // What went on goes on: its footer, back, ends with it.
  whatGoesOnShown_ = under->whatGoesOn;
}

void clsFrontPanel::changeTitleText(const std::string& textTitle) {
  titleText = textTitle;
  sendTitle();
}

void clsFrontPanel::showRefusal(const std::string& textFooter) {
  // Also stored as the screen's back light, so red stays until a later call or screen sets
  // another.
  setBackLight("red");
  changeFooterText(textFooter);
}

}  // namespace farnolia
