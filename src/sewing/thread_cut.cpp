#include "sewing/thread_cut.h"

#include <utility>

#include "frontpanel/front_panel.h"
#include "machinelink/head_commands.h"
#include "machinelink/usb_boards.h"
#include "machinewindow/machine_busy.h"
#include "sewing/sewing_loop.h"

namespace farnolia {
namespace {

// Says that the stop asked comes once the cut is done; false when it is not said yet (the
// footer it goes over is not on the display).
bool sayTheStopComesAfterTheCut(StopInTheCut how) {
  if (how == StopInTheCut::overAnyFooter) {
    if (frontPanel.footerShown() != kStoppingAfterTheCutFooter) {
      frontPanel.changeFooterText(kStoppingAfterTheCutFooter);
    }
    return true;
  }
  if (!displayConnected() || frontPanel.footerShown() != kStopsAfterTheCutFooter) return false;
  frontPanel.showWhatGoesOn(kStoppingAfterTheCutFooter);
  return true;
}

}  // namespace

bool cutTheThreadSayingWhenAStopComes(const CutOnThePanel& panel) {
  if (panel.cutSaid) frontPanel.showWhatGoesOn(kStopsAfterTheCutFooter);
  if (panel.stopComesFirst && carriageStopAsked()) return false;
  bool stopSaid = false;
  bool keysToBlank = panel.keysBlankMeanwhile && displayConnected();
  cutThread([&panel, &stopSaid, &keysToBlank] {
    if (std::exchange(keysToBlank, false)) frontPanel.hideKeysMeanwhile([](int) { return true; });
    pollStopKeys();
    if (!stopSaid && machineStopAsked()) stopSaid = sayTheStopComesAfterTheCut(panel.stopSaid);
  });
  return true;
}

}  // namespace farnolia
