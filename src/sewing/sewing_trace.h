#pragma once

// Tracing the stitch path with the needle off: the step trace from the resume point
// (continuous or one stitch at a time, backwards or forwards) and the trace of the whole
// program from the ready screen, which returns to the first stitch.

#include <cstdint>

namespace farnolia {

// 1 stops the step trace at its next stitch.
extern std::int16_t traceStopFlag;

inline constexpr std::int16_t kResumePointScreen = 1;
inline constexpr std::int16_t kStepTraceScreen = 55;
inline constexpr std::int16_t kProgramTraceScreen = 62;
inline constexpr std::int16_t kReadyScreen = 17;

// Key 1: continuous backwards; key 2: one stitch back. Other keys only prepare.
void traceBackward(std::int16_t key);
// Key 5: continuous forwards; key 6: one stitch forward.
void traceForward(std::int16_t key);
void requestTraceStop();
void traceProgLoop();
void startAndTraceProgram();
void restitchStartAndTrace();
// The ready screen after a placement or a trace of the program.
void showReadyScreen();

void installSewingTrace();

}  // namespace farnolia
