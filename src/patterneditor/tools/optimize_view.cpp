#include "patterneditor/tools/optimize_view.h"

namespace farnolia {

std::int32_t highlightedMarkerSection = 0;
std::function<void()> drawOptimizeView;

}  // namespace farnolia
