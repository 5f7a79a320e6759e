#pragma once

#include <cstdint>

namespace farnolia {

// The system beep (nothing without a running application). Every call is counted.
void systemBeep();
std::int64_t systemBeepCount();

}  // namespace farnolia
