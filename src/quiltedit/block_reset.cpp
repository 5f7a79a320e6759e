#include "quiltedit/block_reset.h"

namespace farnolia {

void clearBlock(int, int) {}

}  // namespace farnolia
