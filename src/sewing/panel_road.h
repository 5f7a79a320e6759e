#pragma once

// The display board's road from the main screen through placement, going to the start and
// sewing: the dispatcher and the key actions of placement, calibration, the run, tracing, the
// sewing head and the setting keys, installed together.

namespace farnolia {

void installPanelRoad();

}  // namespace farnolia
