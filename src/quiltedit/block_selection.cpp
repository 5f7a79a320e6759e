#include "quiltedit/block_selection.h"

namespace farnolia {

bool quiltIsEmpty() { return true; }

}  // namespace farnolia
