#pragma once

// Manual stitching from the display board: the operator guides the carriage while the head
// stitches (optionally regulated), and the recorded carriage path is drawn live on the machine
// view and kept as trace points, which become rows of the flat line table on leaving the mode.

#include <array>
#include <cstdint>
#include <string>

namespace farnolia {

inline constexpr std::int32_t kTraceCapacity = 20000;
inline constexpr float kPenUp = -999;

struct TracePoint {
  float X = 0;
  float Y = 0;
};
extern std::array<TracePoint, kTraceCapacity> tracePoints;
extern std::int32_t tracePointCount;
extern TracePoint lastTracePoint;

extern bool manualRegulateOn;
// 1 once manual stitching was entered since the last placement began.
extern std::int16_t manualModeUsed;

// x and y in encoder counts; stored in inches. A point equal to the last stored one is not
// stored again; past the capacity nothing is stored (the operator is told once).
void addTracePoint(float x, float y);
void markPenUp();
// Replaces flatLines with the traced rows when there is at least one; otherwise flatLines
// stays. Answers the number of rows written.
std::int32_t traceToFlatLines();
// 0 clear, 1 add a point (encoder counts as text), 2 trace to rows, 5 pen up.
void handleManualEvent(int code, const std::string& xText, const std::string& yText);

void initStitchingScreen();
void showManualScreen();
void labelManualModeKeys();
void manualStart();
void manualStop();
// manualStop when manual stitching runs (the running screen is shown); nothing otherwise.
void stopManualStitching();
void updateSsSpeed();
void toggleRegulate();
void toggleRecord();
void cycleManualSpeed();
void clearLiveDrawing();
void exitManualMode();

void installManualStitching();

}  // namespace farnolia
