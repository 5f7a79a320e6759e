#pragma once

// The display board's diagnostic keys (key, backlight and motion tests), the thread-tension
// keys of the 8-series head and the display contrast keys.

#include <cstdint>
#include <string>

namespace farnolia {

// Names the machine-control procedure running, for error messages.
extern std::string currentProcName;
// Diagnostic hook: records that it was called; the values are left as they are.
void debugData(const std::string& label, int mode, double& a, double& b);

void diagnosticsToMainMenu();
void keyInvertTest(std::int16_t key);
void backlightTestKey(std::int16_t key);
// Reads the encoder and the motor position into the labels of keys 2 and 6.
void motionTestKey();
void startMotionTest();
// Motors off and on, SET ORIGIN and a 2300 x 2300 count move; motors off afterwards.
void motionTestSetOrigin();
// A move to the middle of the sewing area and a short sewn move; refused (no move) when
// either target lies outside the calibrated area. The moves go through the run's writer: the
// head runs until the board's answers show the sewn move carried out, and the motors go off
// with the carriage standing. A key meanwhile stops the carriage where it is (head off at
// once); a fault of the board or the link stops it the same way and is said on the board.
void motionTestMove();

// The tension after a key, as the four-character text the head gets.
std::string tensionAfterStep(const std::string& tension, double step);
void tensionUpFine();
void tensionDownFine();
void tensionUpCoarse();
void tensionDownCoarse();
void tensionDefault();

void contrastUp();
void contrastDown();
void contrastSave();

void installPanelDiagnostics();

}  // namespace farnolia
