#pragma once

// The option, margin, ruler and information screens and the way back from them, the help
// screen, and the self-test window's key test.

#include <cstdint>

namespace farnolia {

// The ruler in inches on the machine's sewing area.
struct RulerLine {
  double startX = 0, startY = 0, endX = 0, endY = 0;
};
extern RulerLine rulerLine;

void openPlaceOptions();
// Four Points with Stretch or Center opens the place options, anything else the size options.
void openOptionsByMethod();
// Shows the screen the options were opened from.
void returnFromOptions();
void openRulerFromMenu();
void openRuler();
// Key 1 starts the ruler at the carriage, key 5 ends it there.
void rulerPointKey(std::int16_t key);
// Keeps the machine view as it is now, so that each ruler is drawn over it alone.
void snapshotMachineView();
// The ruler's length as the board's title and its line over the machine view.
void drawRuler();

void showHelpScreen();
void returnFromHelp();
void helpStopAndReplace();
void showPatternInfo();
void markSelfTestKey(std::int16_t key);

void installPanelNavigation();

}  // namespace farnolia
