/*
 * Runs the front panel's installers one after another in a fixed sequence, front panel first and
 * panel keys last, and returns no result for a caller to check.
 */
#include "sewing/panel_road.h"

#include "frontpanel/key_dispatch.h"
#include "frontpanel/panel_keys.h"
#include "sewing/calibration.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_loop.h"
#include "sewing/sewing_start.h"
#include "sewing/sewing_trace.h"

namespace farnolia {

void installPanelRoad() {
  installFrontPanel();
  installPlacementSession();
  installCalibration();
  installSewingStart();
  installSewingLoop();
  installSewingTrace();
  installSewingHead();
  installPanelKeys();
}

}  // namespace farnolia
