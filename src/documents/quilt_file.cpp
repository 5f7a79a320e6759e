#include "documents/quilt_file.h"

namespace farnolia {

bool saveQuilt(std::int32_t /*selectionValue*/) { return false; }

}  // namespace farnolia
