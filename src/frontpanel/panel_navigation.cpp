/*
 * Moves the display board between its options, ruler, help and pattern information screens, and
 * draws a measuring line on the machine view. The options and ruler screens go back through
 * returnScreen while help uses savedScreen, so opening help does not overwrite the way back from
 * the options. The ruler keeps its ends in rulerLine and a picture of the view taken on opening;
 * each redraw restores that picture and draws the line over it. Without a picture only the length
 * in the header is updated.
 */
#include "frontpanel/panel_navigation.h"

#include <array>
#include <cmath>
#include <string>

#include "common/number_text.h"
#include "common/rounding.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_diagnostics.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/text_layout.h"
#include "machinelink/display_commands.h"
#include "machinewindow/frm_kt_self_test.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/helpers.h"
#include "platform/picture.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/placement_session.h"
#include "shell/startup.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

// Both ends are in inches and last between key presses, so key 5 can move the end while the start
// stays.
RulerLine rulerLine;

namespace {

constexpr std::int16_t kHelpScreen = 2;
constexpr std::int16_t kPlaceOptionsScreen = 60;
constexpr std::int16_t kSizeOptionsScreen = 72;
constexpr std::int16_t kRulerScreen = 59;
constexpr std::int16_t kPatternInfoScreen = 70;

// The machine view as it was when the ruler opened, and where its top-left corner lay.
Picture& machineViewSnapshot() {
  // Built on first use rather than during static initialisation, and then reused for every later
  // ruler.
  static Picture snapshot;
  return snapshot;
}
double snapshotLeft = 0;
double snapshotTop = 0;
// False when there was no view to copy; drawRuler then leaves the view alone.
bool snapshotTaken = false;

void showReturnScreen() {
  loadktScreen(static_cast<std::int16_t>(std::trunc(returnScreen)));
}

std::string inches(double value) { return formatPlainRounded(value, 2) + " in"; }

}  // namespace

void openPlaceOptions() {
  // Taken before the new screen is loaded, because returnFromOptions goes back to the screen that
  // was up when the key was pressed.
  returnScreen = currentScreen;
  loadktScreen(kPlaceOptionsScreen);
}

void openOptionsByMethod() {
  returnScreen = currentScreen;
  const std::string& fill = SewParameters.fillMethod;
  // "Four Points" with "Stretch" opens screen 60; "Four Points" with "Fit", or "Block" with
  // "Center", opens screen 72.
  const bool placeOptions =
      SewParameters.placementMethod == "Four Points" && (fill == "Stretch" || fill == "Center");
  loadktScreen(placeOptions ? kPlaceOptionsScreen : kSizeOptionsScreen);
}

void returnFromOptions() { showReturnScreen(); }

// Records the way back, which openRuler alone does not: opened directly, the ruler returns to
// whatever screen was recorded earlier.
void openRulerFromMenu() {
  returnScreen = currentScreen;
  openRuler();
}

void openRuler() {
  loadktScreen(kRulerScreen);
  // The first line is level and in whole inches. For an area of 100 by 50 it runs from (10, 5) to
  // (50, 5).
  rulerLine.startX = std::floor(0.1 * sewingAreaWidth);
  rulerLine.startY = std::floor(0.1 * sewingAreaHeight);
  rulerLine.endX = std::floor(0.5 * sewingAreaWidth);
  rulerLine.endY = std::floor(0.1 * sewingAreaHeight);
  // Has to come before the first drawing, or the ruler line would become part of the background
  // that is put back each time.
  snapshotMachineView();
  drawRuler();
}

void rulerPointKey(std::int16_t key) {
  double x = 0;
  double y = 0;
  getEncoderPosition(x, y);
  // Turns encoder counts into inches, to hundredths: 1234 counts at 100 per inch give 12.34. A
  // scale of zero gives 0 instead of a division by zero.
  x = encoderCountsPerInch.X == 0 ? 0 : roundToDecimals(x / encoderCountsPerInch.X, 2);
  y = encoderCountsPerInch.Y == 0 ? 0 : roundToDecimals(y / encoderCountsPerInch.Y, 2);
  if (key == 1) {
    // Key 1 starts a new line with both ends at the carriage; key 5 then moves the end only. Other
    // keys leave the line as it is and just redraw it.
    rulerLine = {x, y, x, y};
  } else if (key == 5) {
    rulerLine.endX = x;
    rulerLine.endY = y;
  }
  debugData("Ruler", 1, x, y);
  drawRuler();
}

void snapshotMachineView() {
  Picture* view = thePlotObject.destObj();
  // Set before the early return, so that an older picture is not painted back when there is no
  // view now.
  snapshotTaken = view != nullptr;
  if (view == nullptr) return;
  snapshotLeft = view->ScaleLeft;
  snapshotTop = view->ScaleTop;
  // The copy takes the view's size first: copyFrom keeps the destination's size.
  Picture& snapshot = machineViewSnapshot();
  snapshot.resize(view->pixelWidth(), view->pixelHeight());
  snapshot.copyFrom(*view);
}

void drawRuler() {
  const RulerLine& r = rulerLine;
  const double length = roundToDecimals(getDistance(r.startX, r.startY, r.endX, r.endY), 2);
  // Sent before the view is checked, so the operator gets the length even when nothing can be
  // drawn.
  sendDisplayCommand("HEADER TEXT",
                     centerText("Ruler: " + formatGeneral(length), kDisplayLineWidth));
  Picture* view = thePlotObject.destObj();
  if (view == nullptr || !snapshotTaken) return;
  // The old line is removed by clearing the view and painting the saved picture at its former
  // corner; drawing alone would pile up lines.
  view->Cls();
  view->PaintPicture(machineViewSnapshot(), snapshotLeft, snapshotTop);
  const RgbColor rulerColour = rgb(0, 0, 200);
  thePlotObject.plotSingleEndPoint(r.startX, r.startY, rulerColour, 1);
  thePlotObject.drawAline(r.startX, r.startY, r.endX, r.endY, rulerColour);
}

void showHelpScreen() {
  savedScreen = currentScreen;
  loadktScreen(kHelpScreen);
}

void returnFromHelp() { loadktScreen(savedScreen); }

void helpStopAndReplace() {
  // The placement marks its points with the carriage pushed by hand.
  switchMotorsOff();
  showPlacementMenu();
}

void showPatternInfo() {
  std::array<std::string, 4> report;
  thePlotObject.stitchReport(report);
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
  // GetExtents fills all of these, but only width and height reach the board.
  double centreX = 0, centreY = 0, width = 0, height = 0;
  thePlotObject.GetExtents("stitches", firstX, firstY, lastX, lastY, minX, minY, maxX, maxY,
                           centreX, centreY, width, height);
  loadktScreen(kPatternInfoScreen);
  frontPanel.setButtonText("Stitches: " + report[1], 1);
  frontPanel.setButtonText("Sections: " + report[2], 2);
  frontPanel.setButtonText("Length: " + report[3] + " in", 5);
  frontPanel.setButtonText("Height: " + inches(height), 6);
  frontPanel.setButtonText("Width: " + inches(width), 7);
}

void markSelfTestKey(std::int16_t key) {
  // Without a self-test window the key press is ignored.
  if (frmKtSelfTest* window = openSelfTestWindow()) window->markKey(key);
}

void installPanelNavigation() {
  installPanelKey("openPlaceOptions", openPlaceOptions);
  installPanelKey("openOptionsByMethod", openOptionsByMethod);
  installPanelKey("returnFromOptions", returnFromOptions);
  // The ruler shares the options' way back, since both rely on returnScreen.
  installPanelKey("returnFromRuler", returnFromOptions);
  installPanelKey("openRulerFromMenu", openRulerFromMenu);
  installPanelKey("openRuler", openRuler);
  installPanelKeyWithKey("rulerPointKey", rulerPointKey);
  installPanelKey("showHelpScreen", showHelpScreen);
  installPanelKey("returnFromHelp", returnFromHelp);
  installPanelKey("helpStopAndReplace", helpStopAndReplace);
  installPanelKey("showPatternInfo", showPatternInfo);
  installPanelKeyWithKey("markSelfTestKey", markSelfTestKey);
}

}  // namespace farnolia
