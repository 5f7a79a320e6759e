/*
 * Drives stitching in which the operator guides the carriage by hand, and turns the path it took
 * into pattern lines. Keys toggle regulation, recording and speed, start and stop the work, and
 * share their state through SewParameters and the flags declared here. While recording, a loop
 * polls the boards, and reported positions come back through handleManualEvent into a trace that
 * is drawn as it grows. Entering the mode must come first, since it resets that state; leaving it
 * converts the trace and rebuilds the view.
 */
#include "frontpanel/manual_stitching.h"

#include <algorithm>
#include <utility>

#include "common/number_text.h"
#include "documents/copyright_notes.h"
#include "frontpanel/front_panel.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_diagnostics.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/screen_files.h"
#include "machinelink/display_commands.h"
#include "machinelink/head_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/motor_commands.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/sew_parameters.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "pattern/helpers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/picture.h"
#include "sewing/board_watch.h"
#include "sewing/calibration.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

// Only the first tracePointCount entries count: clearing resets the count and leaves old points in
// place. An entry with X equal to kPenUp separates two paths.
std::array<TracePoint, kTraceCapacity> tracePoints{};
std::int32_t tracePointCount = 0;
// Where the next drawn segment starts. It moves on even when the array is full, so drawing
// continues after storing has ended.
TracePoint lastTracePoint;
bool manualRegulateOn = false;
std::int16_t manualModeUsed = 0;

namespace {

constexpr std::int16_t kManualScreen = 34;
constexpr std::int16_t kManualRunningScreen = 54;
constexpr std::int16_t kStartSpeed = 5;
constexpr std::int16_t kTopSpeed = 10;
constexpr std::int64_t kPkSettleMs = 300;
constexpr std::int64_t kSingleStitchMs = 500;

// Limits the full-trace message to one per trace; clearTrace arms it again.
bool traceFullTold = false;
bool recordLoopRunning = false;
// The manual start switched the head on (head 22, regulated): Stop and leaving the mode switch
// it off again, or it would run on over a carriage nobody guides.
bool headSwitchedOnByStart = false;

bool isPkHead(int model) { return model == 16 || model == 17 || model == 18; }

bool isPenUp(const TracePoint& point) { return point.X == kPenUp; }

// The boards get one less than the number on the key: regVal 5 sends "4", and the range 1 to 10
// becomes "0" to "9".
std::string speedText() { return std::to_string(SewParameters.regVal - 1); }

void storeTracePoint(TracePoint point) {
  if (tracePointCount < kTraceCapacity) {
    tracePoints[static_cast<std::size_t>(tracePointCount++)] = point;
    return;
  }
  if (traceFullTold) return;
  traceFullTold = true;
  frontPanel.changeFooterText("Trace full");
  showMessageBox("The recorded path is full (20,000 points); later positions are drawn but not "
                 "kept.",
                 0, "Manual Stitching");
}

void clearTrace() {
  tracePointCount = 0;
  traceFullTold = false;
  if (Picture* view = thePlotObject.destObj()) view->Cls();
  copyrightText.clear();
}

// Reads the board's replies (each adds a trace point while recording) and the display keys
// until the Record option is switched off or manual mode is left, or a board is lost (no key
// could end the loop then).
void runRecordLoop() {
  // manualStop leaves recordModeOn set, so this loop can still be running when Start is pressed
  // again. That nested call returns here and the outer loop goes on reading.
  if (recordLoopRunning) return;
  recordLoopRunning = true;
  // Clears the flag on each way out, the early return included; left set, it would block later
  // recordings.
  struct Reset {
    ~Reset() { recordLoopRunning = false; }
  } reset;
  while (recordModeOn != 0 && motorConnected() && displayConnected()) {
    ReadPos();
    pollDisplay();
    // The window closes or the remote display ends: the head stops as key 4 stops it.
    if (machineStopRequested()) {
      manualStop();
      return;
    }
  }
}

// Through the board's keeper, as the run switches it off: SEW OFF, held against what the head
// answers. Only a head the manual start switched on: the others were never started here.
void switchOffTheHeadStartSwitchedOn() {
  // The flag is cleared as it is read, so leaving the mode after a Stop does not switch the head
  // off a second time.
  if (!std::exchange(headSwitchedOnByStart, false)) return;
  switchTheHeadOff();
}

void beginRecording() {
  recordOn();
  // The pen-up mark keeps this recording from being joined by a line to the end of the one before.
  handleManualEvent(5, "", "");
  runRecordLoop();
}

}  // namespace

// Takes encoder counts and stores inches: 500 counts at 250 per inch give 2. An axis with a zero
// scale yields 0 instead of a division by zero. The first point of a path is stored without
// drawing, as it has no predecessor.
void addTracePoint(float x, float y) {
  x = encoderCountsPerInch.X == 0 ? 0 : x / encoderCountsPerInch.X;
  y = encoderCountsPerInch.Y == 0 ? 0 : y / encoderCountsPerInch.Y;
  const TracePoint point{x, y};
  const bool startsPath =
      tracePointCount == 0 || isPenUp(tracePoints[static_cast<std::size_t>(
                                  std::min(tracePointCount, kTraceCapacity) - 1)]);
  if (startsPath) {
    storeTracePoint(point);
    lastTracePoint = point;
    return;
  }
  // A carriage standing still reports the same position repeatedly; dropping repeats saves
  // capacity and avoids rows of zero length.
  if (point.X == lastTracePoint.X && point.Y == lastTracePoint.Y) return;
  storeTracePoint(point);
  if (Picture* view = thePlotObject.destObj()) {
    view->Line(lastTracePoint.X, lastTracePoint.Y, point.X, point.Y);
  }
  lastTracePoint = point;
}

void markPenUp() {
  if (tracePointCount >= 2 && tracePointCount < kTraceCapacity) {
    tracePoints[static_cast<std::size_t>(tracePointCount++)] = {kPenUp, kPenUp};
  }
}

// Each pair of neighbouring points without a pen-up mark becomes one row. Points A, B, C, mark, D,
// E give A-B, B-C and D-E, so 3 is returned.
std::int32_t traceToFlatLines() {
  std::int32_t rows = 0;
  for (std::int32_t k = 0; k + 1 < tracePointCount; ++k) {
    const TracePoint& a = tracePoints[static_cast<std::size_t>(k)];
    const TracePoint& b = tracePoints[static_cast<std::size_t>(k + 1)];
    if (!isPenUp(a) && !isPenUp(b)) ++rows;
  }
  // Counting first lets an empty trace return before the existing flat lines are touched, which
  // exitManualMode relies on to keep the pattern.
  if (rows == 0) return 0;
  const Picture* view = thePlotObject.destObj();
  const RgbColor colour = view != nullptr ? view->ForeColor : 0;
  std::int32_t row = 0;
  for (std::int32_t k = 0; k + 1 < tracePointCount; ++k) {
    const TracePoint& a = tracePoints[static_cast<std::size_t>(k)];
    const TracePoint& b = tracePoints[static_cast<std::size_t>(k + 1)];
    if (isPenUp(a) || isPenUp(b)) continue;
    // Rows are numbered from 1, hence the increment before use.
    FlatLine& line = flatLines(++row);
    line = {a.X, a.Y, b.X, b.Y, colour, getDistance(a.X, a.Y, b.X, b.Y)};
  }
  flatLineCount = row;
  return rows;
}

void handleManualEvent(int code, const std::string& xText, const std::string& yText) {
  switch (code) {
    case 0:
      clearTrace();
      break;
    case 1:
      addTracePoint(static_cast<float>(leadingNumber(xText)),
                    static_cast<float>(leadingNumber(yText)));
      break;
    case 2:
      traceToFlatLines();
      break;
    case 5:
      markPenUp();
      break;
    default:
      break;
  }
}

void labelManualModeKeys() {
  frontPanel.setButtonText(SewParameters.manualStitchMode, 1);
  frontPanel.setButtonText("Record: " + SewParameters.recordOnOff, 5);
  frontPanel.setButtonText("Speed: " + std::to_string(SewParameters.regVal), 6);
}

void showManualScreen() {
  loadktScreen(kManualScreen);
  labelManualModeKeys();
}

void initStitchingScreen() {
  currentProcName = "initStitchingScreen ";
  const int model = headModel();
  if (model == 16 || model == 18) {
    pkEnter();
    waitReadingKeys(kPkSettleMs);
    pkStop();
    pkExit();
  } else if (model == 17) {
    pkEnter();
  } else if (model == 22) {
    footDown();
  }
  // Each entry starts from the same state: regulation and recording off, speed 5, and an empty
  // trace.
  manualModeUsed = 1;
  manualRegulateOn = false;
  recordingFlag = 0;
  sureStitchFlag = 0;
  recordModeOn = 0;
  SewParameters.regVal = kStartSpeed;
  SewParameters.recordOnOff = "OFF";
  SewParameters.manualStitchMode = "REGULATE OFF";
  showManualScreen();
  handleManualEvent(0, "", "");
  if (isPkHead(model)) pkReset();
}

// With recording on, this normally returns only when the record loop ends, so the keys pressed
// meanwhile are handled inside it.
void manualStart() {
  currentProcName = "manualStart ";
  loadktScreen(kManualRunningScreen);
  const int model = headModel();
  if (isPkHead(model)) pkReset();
  if (manualRegulateOn) {
    if (model == 22) {
      // Set before the head is switched on, so that a stop arriving during the switch already
      // finds it.
      headSwitchedOnByStart = true;
      switchTheHeadOn();
    }
    if (sureStitchFlag == 0) sureStitchOn(speedText());
    if (recordModeOn == 0) return;
    beginRecording();
    return;
  }
  if (recordModeOn == 0 || recordingFlag != 0) return;
  beginRecording();
}

void manualStop() {
  currentProcName = "manualStop ";
  const int model = headModel();
  if (model == 16 || model == 18) pkManual();
  // Read before the calls below, which may change the recording state it depends on.
  const bool recording = recordModeOn != 0 && recordingFlag != 0;
  if (manualRegulateOn && sureStitchFlag != 0) sureStitchOff();
  if (recording) recordOff();
  switchOffTheHeadStartSwitchedOn();
  if (manualRegulateOn && model == 22) {
    sendMotorCommand("SINGLE STITCH");
    waitReadingKeys(kSingleStitchMs);
  }
  showManualScreen();
}

// Harmless at any time: without the running screen there is nothing to stop.
void stopManualStitching() {
  if (currentScreen == kManualRunningScreen) manualStop();
}

void updateSsSpeed() {
  currentProcName = "updateSsSpeed ";
  // With regulation off nothing is sent; the new speed takes effect when manualStart next reads
  // it.
  if (!manualRegulateOn) return;
  const std::string speed = speedText();
  sendMotorCommand("SURE STITCH SPEED", speed);
  sendMotorCommand("SEND");
  if (startStopLatch != 0) {
    sendMotorCommand("PULSE MODE", speed);
    sendMotorCommand("SEND");
  }
  if (sureStitchFlag != 0) sureStitchOn(speed);
}

void toggleRegulate() {
  // Compares with the ON text only, so the capital "REGULATE OFF" set on entry and the later
  // "Regulate OFF" both count as off.
  manualRegulateOn = SewParameters.manualStitchMode != "Regulate ON";
  SewParameters.manualStitchMode = manualRegulateOn ? "Regulate ON" : "Regulate OFF";
  frontPanel.setButtonText(SewParameters.manualStitchMode, 1);
}

// Switching on only arms recording, which begins at the next manualStart; switching off ends a
// running record loop at its next check.
void toggleRecord() {
  if (SewParameters.recordOnOff == "OFF") {
    SewParameters.recordOnOff = "ON";
    recordModeOn = -1;
    recordingFlag = 0;
  } else {
    SewParameters.recordOnOff = "OFF";
    recordModeOn = 0;
  }
  frontPanel.setButtonText("Record: " + SewParameters.recordOnOff, 5);
}

void cycleManualSpeed() {
  // Wraps past the top: 9 becomes 10, and 10 becomes 1.
  SewParameters.regVal = static_cast<std::int16_t>(
      SewParameters.regVal + 1 > kTopSpeed ? 1 : SewParameters.regVal + 1);
  frontPanel.setButtonText("Speed: " + std::to_string(SewParameters.regVal), 6);
  updateSsSpeed();
}

void clearLiveDrawing() { handleManualEvent(0, "", ""); }

void exitManualMode() {
  manualRegulateOn = false;
  // Also ends the record loop when this key was read from inside it.
  recordModeOn = 0;
  if (isPkHead(headModel())) pkEnter();
  sureStitchOff();
  recordOff();
  switchOffTheHeadStartSwitchedOn();
  // Without a single traced row the window keeps its pattern and its view.
  if (traceToFlatLines() == 0) return;
  buildFlatSections();
  redrawMachineView();
}

// The names are matched as text with the action names in the key table, so a renamed action must
// change in both places or its key runs nothing.
void installManualStitching() {
  setFrontPanelHandlers({dispatchKey, handleManualEvent, loadScreenTable});
  installPanelKey("initStitchingScreen", initStitchingScreen);
  installPanelKey("manualStart", manualStart);
  installPanelKey("manualStop", manualStop);
  installPanelKey("toggleRegulate", toggleRegulate);
  installPanelKey("toggleRecord", toggleRecord);
  installPanelKey("cycleManualSpeed", cycleManualSpeed);
  installPanelKey("clearLiveDrawing", clearLiveDrawing);
  installPanelKey("exitManualMode", exitManualMode);
}

}  // namespace farnolia
