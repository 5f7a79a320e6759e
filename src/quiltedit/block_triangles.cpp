#include "quiltedit/block_triangles.h"

namespace farnolia {

std::int16_t triangleType = 0;

}  // namespace farnolia
