#pragma once

// What the machine link asks of the remote front panel. The panel installs its handlers here
// when it is built; until then a key press or a recorded point reaches no one.

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

// -1 while the manual-stitching setting Record is on, 0 otherwise.
extern std::int16_t recordModeOn;

struct FrontPanelHandlers {
  // Runs the current screen's action for the key in keystate.
  std::function<void()> keyInput;
  // Code 1: a line of the recorded trace to (x, y).
  std::function<void(int code, const std::string& x, const std::string& y)> machineEvent;
  // Loads every screen file into the screen table.
  std::function<void()> loadScreens;
};

void setFrontPanelHandlers(FrontPanelHandlers handlers);

void ktInputHandler1();
void handleMachineEvent(int code, const std::string& x, const std::string& y);
void loadPanelScreens();

}  // namespace farnolia
