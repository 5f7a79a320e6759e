#include "quilt/quilt.h"

namespace farnolia {

Quilt theQuilt;

}  // namespace farnolia
