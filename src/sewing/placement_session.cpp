#include "sewing/placement_session.h"

#include <cctype>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "common/rounding.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/manual_stitching.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "platform/picture.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "sewing/motor_control.h"
#include "sewing/placement.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_run.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

PlacementSessionSteps& sessionSteps() {
  static PlacementSessionSteps steps;
  return steps;
}

struct MethodScreens {
  const char* method;
  std::int16_t fillScreen;
  std::int16_t pointScreen;
};
constexpr MethodScreens kMethodScreens[] = {
    {"One Point", 31, 38}, {"Two Points", 36, 39},  {"Block", 24, 40},
    {"Tilted Block", 35, 41}, {"Four Points", 21, 42}, {"Multi-Point", 18, 43},
};

const MethodScreens* screensOf(const std::string& method) {
  for (const MethodScreens& screens : kMethodScreens) {
    if (method == screens.method) return &screens;
  }
  return nullptr;
}

bool multiPointBorderOnly() {
  return SewParameters.placementMethod == "Multi-Point" &&
         SewParameters.fillMethod == "Border Only";
}

// The footer naming the points the method still needs ("" when it can be placed): those it
// has no default for. Every other point left unmarked takes the method's default.
std::string pointsStillMissing() {
  if (placementPointsMarked() > 0) return "";
  const std::string& method = SewParameters.placementMethod;
  const std::string& fill = SewParameters.fillMethod;
  if (method == "One Point" && fill == "Block Corner") return kMarkCornerFooter;
  if (method == "Multi-Point" && fill == "Center") return kAddPointFooter;
  return "";
}

// The placement that will be sewn is made here, from the points as they stand, drawn and
// checked: refused, out of the safety area or short of a point it needs, the point screen
// stays with the reason in the footer (red) until the operator mends it.
void finishOnReadyOrStart() {
  if (const std::string missing = pointsStillMissing(); !missing.empty()) {
    frontPanel.showRefusal(missing);
    keepCurrentScreen();
    return;
  }
  if (multiPointBorderOnly()) {
    // Without a border (fewer than two points) the point screen stays with the footer. A key
    // that stopped the way to the start leaves it too, once the carriage stands, with its own
    // footer back in place of the one that said the machine stops. (A stop of an earlier jog
    // must not take the footer of a border refused or a start not reached.)
    jogFailure = JogFailure::none;
    if (borderAndStartPosition()) {
      loadktScreen(kAtStartScreen);
    } else if (jogFailure == JogFailure::stopped) {
      showFooterAfterAStop(frontPanel.footerText);
    }
    return;
  }
  if (!redrawPlacement()) {
    keepCurrentScreen();
    return;
  }
  showReadyScreen();
}

bool caseInsensitiveEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string fillReplacement(const std::string& method, const std::string& fill) {
  struct Accepted {
    std::initializer_list<const char*> methods;
    std::initializer_list<const char*> fills;
    const char* replacement;
  };
  static const Accepted table[] = {
      {{"One Point"}, {"Start Point", "End Point", "Center", "Block Corner"}, "Start Point"},
      {{"Two Points"}, {"Start Point", "End Point", "Center", "Stretch", "Scale"}, "Start Point"},
      {{"Block", "Tilted Block", "Four Points"}, {"Fit", "Center", "Stretch"}, "Center"},
      {{"Multi-Point"}, {"Center", "Border Only"}, "Center"},
  };
  for (const Accepted& row : table) {
    bool methodMatches = false;
    for (const char* m : row.methods) methodMatches = methodMatches || method == m;
    if (!methodMatches) continue;
    for (const char* f : row.fills) {
      if (fill == f) return "";
    }
    return row.replacement;
  }
  return "";
}

void checkFillMethod() {
  const std::string replacement =
      fillReplacement(SewParameters.placementMethod, SewParameters.fillMethod);
  if (!replacement.empty()) SewParameters.fillMethod = replacement;
}

std::int16_t pointNumberOfKey(std::int16_t key) {
  switch (key) {
    case 1: return 1;
    case 5: return 2;
    case 6: return 3;
    case 2: return 4;
    default: return 0;
  }
}

std::int16_t fillScreenOf(const std::string& method) {
  const MethodScreens* screens = screensOf(method);
  return screens ? screens->fillScreen : 0;
}

std::int16_t pointScreenOf(const std::string& method) {
  const MethodScreens* screens = screensOf(method);
  return screens ? screens->pointScreen : 0;
}

void setPlacementSessionSteps(PlacementSessionSteps steps) { sessionSteps() = std::move(steps); }

void startPlacementSession() {
  const PlacementSessionSteps& steps = sessionSteps();
  if (flatLineCount < 1 && !steps.buildSewPointList) {
    // The key is not lost without a word: the menu stays and says why.
    frontPanel.changeFooterText(kNoPatternFooter);
    return;
  }
  showPlacementMenu();
  manualModeUsed = 0;
  if (steps.storeSewParameters) steps.storeSewParameters();
  if (steps.picture) {
    if (Picture* picture = steps.picture()) thePlotObject.setDestObj(*picture);
  }
  applyCalibratedArea();
  copySewParametersToPlot();
  // A new placement: the stitch table of the last one is no longer valid.
  lastStitch = 0;
  currentStitch = resumeStitch = 0;
  loadPatternForPlacement();
}

void loadPatternForPlacement() {
  const PlacementSessionSteps& steps = sessionSteps();
  const std::int32_t rows = steps.buildSewPointList ? steps.buildSewPointList() : flatLineCount;
  if (rows < 1) return;
  thePlotObject.loadArray(flatLines, rows, 0);
  thePlotObject.setStitchColor1 = rgb(0, 0, 255);
  thePlotObject.setStitchColor2 = rgb(200, 200, 255);
  resetPlacementPoints();
  thePlotObject.resetTransform();
  thePlotObject.doTransform("A", "B");
  thePlotObject.stitcheTate("B");
  if (!thePlotObject.destObj()) return;  // nothing to draw on yet
  thePlotObject.clearDisplay();
  thePlotObject.plotArea();
  thePlotObject.drawPoints(SewParameters.placementMethod);
  thePlotObject.plotStitches();
}

void showPlacementMenu() {
  showSafetyState("reset");
  loadktScreen(kPlacementMenuScreen);
  checkFillMethod();
  frontPanel.setButtonText(SewParameters.placementMethod, 5);
  frontPanel.setButtonText(SewParameters.fillMethod, 6);
}

void showFillScreen() {
  if (const std::int16_t screen = fillScreenOf(SewParameters.placementMethod)) {
    loadktScreen(screen);
  } else {
    frontPanel.changeFooterText(kChooseMethodFooter);
  }
}

void placePattern() {
  currentProcedure = "placePattern ";
  const std::int16_t screen = pointScreenOf(SewParameters.placementMethod);
  if (screen == 0) {
    // A fresh program folder has no method yet: the key is not lost without a word.
    frontPanel.changeFooterText(kChooseMethodFooter);
    return;
  }
  if (headModel() == 22) sendMotorCommand("FOOT DOWN");
  if (screen == kOnePointScreen) {
    showOnePointScreen();
  } else {
    loadktScreen(screen);
  }
}

void showOnePointScreen() {
  loadktScreen(kOnePointScreen);
  if (SewParameters.fillMethod != "Block Corner") return;
  frontPanel.setButtonText("TOP LEFT", 1);
  for (int key : {2, 5, 6}) frontPanel.enableDisableButton("1", key);
  frontPanel.setButtonText("BOTTOM LEFT", 2);
  frontPanel.setButtonText("TOP RIGHT", 5);
  frontPanel.setButtonText("BOTTOM RIGHT", 6);
}

bool recordPlacementPoint(std::int16_t key) {
  placementPoint = pointNumberOfKey(key);
  if (placementPoint != 0) {
    double x = 0, y = 0;
    if (!getEncoderPosition(x, y) || encoderCountsPerInch.X == 0 ||
        encoderCountsPerInch.Y == 0) {
      // A stale position would mark the point where the carriage was before.
      frontPanel.showRefusal(kNoPositionFooter);
      return false;
    }
    const double inchX = roundHalfEven(x / encoderCountsPerInch.X * 100) / 100;
    const double inchY = roundHalfEven(y / encoderCountsPerInch.Y * 100) / 100;
    markPlacementPoint(placementPoint, inchX, inchY);
  }
  redrawPlacement();
  return true;
}

void initPlacementPoints() {
  resetPlacementPoints();
  if (!thePlotObject.destObj()) return;
  thePlotObject.clearDisplay();
  thePlotObject.plotArea();
}

void drawPlacementView() {
  if (!thePlotObject.destObj()) {
    updateDitchBorder();
    return;
  }
  thePlotObject.clearDisplay();
  thePlotObject.plotArea();
  thePlotObject.drawPoints(SewParameters.placementMethod);
  if (!caseInsensitiveEqual(SewParameters.fillMethod, "Border Only")) {
    thePlotObject.plotStitches();
  }
  updateDitchBorder();
  thePlotObject.border2Color = kBlack;
}

void finishPlacementPoints() {
  showSafetyState("reset");
  finishOnReadyOrStart();
}

void finishMultiPoint() {
  thePlotObject.closeMultiPoints();
  if (thePlotObject.destObj()) thePlotObject.drawPoints(SewParameters.placementMethod);
  finishOnReadyOrStart();
}

void installPlacementSession() {
  installPlacement(drawPlacementView);
  setSewingKeyAction("startPlacementSession", [] { startPlacementSession(); });
  setSewingKeyAction("showPlacementMenu", [] { showPlacementMenu(); });
  setSewingKeyAction("showMethodPointScreen", [] { showFillScreen(); });
  setSewingKeyAction("placePattern", [] { placePattern(); });
  setSewingKeyAction("showOnePointScreen", [] { showOnePointScreen(); });
  setKeyAction("placementPointKey", [](std::int16_t& key) {
    const std::int16_t pressed = key;
    // The carriage stands while a point is read, whether the motors are on or off: a key
    // pressed meanwhile (the same key twice, Done right after the point) stops nothing, and
    // taken as a stop it would only end the reading before the board's answer is in. It waits
    // and acts once the point is recorded; a point refused keeps its screen and footer.
    runGuarded("placementPointKey", [pressed] {
      actKeepingTheNextKey([pressed] { return recordPlacementPoint(pressed); });
    });
  });
  setSewingKeyAction("initPlacementPoints", [] { initPlacementPoints(); });
  setSewingKeyAction("finishPlacementPoints", [] { finishPlacementPoints(); });
  setSewingKeyAction("finishMultiPoint", [] { finishMultiPoint(); });
  setSewingKeyAction("stopAndResetPlacement", [] {
    showPlacementMenu();
    switchMotorsOff();
    redrawPlacement();
  });
  setSewingKeyAction("motorsOffPlacePattern", [] {
    switchMotorsOff();
    placePattern();
  });
}

}  // namespace farnolia
