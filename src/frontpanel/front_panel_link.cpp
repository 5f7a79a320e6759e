/*
 * Passes the link's calls on to one shared set of handlers. A call whose handler is empty does
 * nothing, and installing a set replaces the whole set before it, handlers left empty included.
 */
#include "frontpanel/front_panel_link.h"

#include <utility>

namespace farnolia {

std::int16_t recordModeOn = 0;

namespace {

FrontPanelHandlers& handlers() {
  static FrontPanelHandlers installed;
  return installed;
}

}  // namespace

void setFrontPanelHandlers(FrontPanelHandlers installed) { handlers() = std::move(installed); }

void ktInputHandler1() {
  if (handlers().keyInput) handlers().keyInput();
}

void handleMachineEvent(int code, const std::string& x, const std::string& y) {
  if (handlers().machineEvent) handlers().machineEvent(code, x, y);
}

void loadPanelScreens() {
  if (handlers().loadScreens) handlers().loadScreens();
}

}  // namespace farnolia
