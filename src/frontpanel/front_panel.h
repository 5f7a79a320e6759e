#pragma once

// The screen shown on the display board: its key labels with their enable and invert flags,
// title, footer, mode and backlight. A whole screen is drawn from its screen record with
// display-board commands; single keys, the footer and the backlight change while it is shown.
// Flags are the texts "1" and "0"; keys are 1..8 (1-4 down the left, 5-8 down the right).

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "frontpanel/screen_record.h"

namespace farnolia {

class clsFrontPanel {
 public:
  // The machine mode; reading it while empty stores "KESTRAVA".
  const std::string& ktMode();
  void setKtMode(const std::string& mode) { ktMode_ = mode; }

  // Key properties. An index outside 1..8 throws std::out_of_range, except that buttonEnable
  // answers "" for it.
  const std::string& buttonText(int idx) const;
  std::string buttonEnable(int idx) const;
  const std::string& buttonInvert(int idx) const;
  void letButtonText(int idx, const std::string& textVal);
  void letButtonEnable(int idx, const std::string& endis);
  void letButtonInvert(int idx, const std::string& inv);

  std::string titleText;
  std::string titleInvert;
  std::string footerText;
  std::string footerInvert;
  std::string mode;  // "TEXT1", "TEXT2", "BITMAP" or "TEXT3"
  std::string backLight;

  // Makes screen enumVal the shown screen and draws it. Screen 0 shows the board's logo and
  // keeps the properties of the screen before. Throws std::out_of_range, sending nothing, for a
  // number outside 0..200 or a screen without a record.
  void loadME(int enumVal, const ScreenTable& screens);
  // Draws the shown screen from the properties.
  void loadFPScreen(int enumVal);
  // loadME for a screen that takes the place of the one on the display while the operator
  // looks at it (the stopped screen over the sewing screen): when both are TEXT3 screens, the
  // new one is drawn over the old without clearing the display, its footer first, then the
  // backlight, the title and every key (a disabled one blanked). The display never goes blank,
  // and its bottom line is the first to change. Any other screen is drawn as loadME draws it.
  // footerOver, when given, is drawn in place of the screen's own footer as what goes on
  // (showWhatGoesOn) on a TEXT3 screen.
  void loadOver(int enumVal, const ScreenTable& screens, const std::string& footerOver = {});
  // loadOver for the screen of the work a key starts, whose keys all stop that work (the
  // sewing screen as Resume is taken): from then on no label of the screen before does what it
  // says, so the work's keys go right after its footer (what goes on, footerOver's answer), the
  // backlight and the title last, and betweenLines runs before the footer and after it and each
  // key (the keys read, so that a stop pressed while the screen is drawn, or waiting already as
  // it begins, is answered then, not once the last line stands).
  void loadOverTheWork(int enumVal, const ScreenTable& screens,
                       const std::function<std::string()>& footerOver,
                       const std::function<void()>& betweenLines);

  std::string formatHDbuttonText(const std::string& text, int key) const;
  std::string leftJustify(const std::string& text, int width, int lines) const;

  // Key updates on the shown screen (the table is not touched).
  void setButtonText(const std::string& text, int buttonNum);
  void invertButtonText(const std::string& inv, int buttonNum);
  void enableDisableButton(const std::string& endis, int buttonNum);
  // Disables the key without redrawing it.
  void quickDisableButton(int buttonNum);
  // While the carriage moves for an action of the screen shown, every key stops it: the keys
  // that show a label (the enabled ones) read kStopLabel, their properties kept. showKeysAsSet
  // draws those keys as their properties set them again (a key disabled meanwhile blanked).
  // `betweenKeys` runs after each key sent (a key pressed as the labels turn is read then, not
  // once all stand).
  void showKeysAsStops(const std::function<void()>& betweenKeys = {});
  // While the machine works behind the screen shown, the keys that show a label and that
  // `hidden` names show none: they will not act meanwhile. showKeysAsSet draws them again.
  void hideKeysMeanwhile(const std::function<bool(int)>& hidden);
  void showKeysAsSet();
  void setBackLight(const std::string& bColor);
  // Sends a footer line; footerText keeps the screen's own footer.
  void changeFooterText(const std::string& textFooter);
  // Sends a title line in place of the screen's own (screenFields() keep that).
  void changeTitleText(const std::string& textTitle);
  // Sends the title line shown once more. The display board answers no display command: a
  // line damaged on its cable is lost unseen, and a title that must be on the display before
  // the machine acts (one that says the motors are engaged) goes twice, a line apart.
  void drawTitleAgain() { sendTitle(); }

  // A footer that says what the machine does meanwhile (it starts, stops, cuts), over the
  // screen's own: it stands until another footer or screen is drawn, or whatGoesOnEnded.
  void showWhatGoesOn(const std::string& textFooter);
  bool whatGoesOnShown() const { return whatGoesOnShown_; }
  // The work it told of has ended: the screen's own footer comes back, unless another footer
  // was drawn over it since.
  void whatGoesOnEnded();
  // A fault of the link in the footer over what the footer said (a reply lost on the cable),
  // that a second try may clear.
  void showPassingFault(const std::string& textFooter);
  // The second try answered: the footer the fault covered comes back, unless another footer or
  // screen was drawn since (a refusal that made the fault stand).
  void passingFaultCleared();
  // The footer line on the display: the screen's own, or the one sent over it since.
  const std::string& footerShown() const { return footerShown_; }
  // Red backlight and the reason in the footer: something the operator asked for was refused.
  void showRefusal(const std::string& textFooter);

  // From holdKeys on, the keys a drawing would send are held back while the rest of the screen
  // goes out; showHeldKeys sends them as they are set by then (a disabled one blanked, where a
  // label was on the display) and draws keys at once again. The keys a screen offers then
  // appear only once the work behind it is done. `betweenKeys` runs after each key sent (the
  // keys pressed meanwhile are read there, not only once all are drawn).
  void holdKeys() { keysHeld_ = true; }
  void showHeldKeys(const std::function<void()>& betweenKeys = {});
  bool keysHeld() const { return keysHeld_; }
  // Whether key n's label is held back still (showHeldKeys has not sent it yet).
  bool keyHeldBack(int n) const;

  // The shown screen's fields after the key overrides.
  const ScreenRecord& screenFields() const { return screenFields_; }

 private:
  void applyKeyOverrides(int enumVal);
  // Whether a screen may be drawn over the one shown (both TEXT3 screens); when not, it was
  // drawn whole (loadME). Takes the screen's record either way.
  bool takeRecordToDrawOver(int enumVal, const ScreenTable& screens);
  // The footer of a screen drawn over the one shown: footerOver as what goes on, or its own.
  void showFooterOver(const std::string& footerOver);
  // Step one of loadME: the properties from the screen's record (enumVal 1..200).
  void takeRecord(int enumVal, const ScreenTable& screens);
  void sendKey(int n, const std::string& label, const std::string& invert);
  // Key n as its properties set it: its label when enabled, else blanked (drawn not inverted).
  void sendKeyAsSet(int n);
  // The title line from titleText.
  void sendTitle();
  void showTensionTitle();

  std::string ktMode_;
  std::array<std::string, 8> buttonText_;
  std::array<std::string, 8> buttonEnable_;
  std::array<std::string, 8> buttonInvert_;
  ScreenRecord screenFields_;
  // Whether the display shows a TEXT3 screen drawn from the properties (not the logo).
  bool textScreenShown_ = false;
  bool keysHeld_ = false;
  std::string footerShown_;
  bool whatGoesOnShown_ = false;
  // The footer under a passing fault, while that fault is the footer shown.
  struct FooterUnderFault {
    std::string text;
    bool whatGoesOn = false;
  };
  std::optional<FooterUnderFault> footerUnderFault_;
  // The keys whose drawing was held back.
  std::array<bool, 8> keyHeldBack_{};
  // The keys drawn over their own labels (showKeysAsStops, hideKeysMeanwhile).
  std::array<bool, 8> keysDrawnOver_{};
};

extern clsFrontPanel frontPanel;

// The label of a key that stops what the machine does (the sewing screen's keys).
inline constexpr const char* kStopLabel = "Stop";

// The backlight command for a backlight word (any case): "BACKLIGHT BLUE" for blue,
// "BACKLIGHT RED" for red, "BACKLIGHT BOTH" for every other word.
std::string backlightCommand(const std::string& word);

// The thread tension as the tension screen's title uses it: the first four characters of the
// text (padded with 0), and a value outside 0.02..0.98 taken as 0.30.
std::string paddedTension(const std::string& tension);

}  // namespace farnolia
