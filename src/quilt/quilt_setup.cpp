#include "quilt/quilt_setup.h"

namespace farnolia {

std::int16_t defaultQuiltRows = 0;
std::string selectedPatternPath;
QuiltSetupLimits quiltSetupLimits;
QuiltSetupEntries quiltSetupEntries;

void initQuiltEditor() {}
void setupQuilt(std::int16_t) {}
void setBlockGeometry(int, int) {}
void fitMergesToQuilt() {}

}  // namespace farnolia
