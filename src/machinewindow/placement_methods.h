#pragma once

// Placement methods and the fills each offers, their codes and the picture of each
// method-and-fill combination.

#include <filesystem>
#include <string>
#include <vector>

namespace farnolia {

// The six method names in list order.
const std::vector<std::string>& placementMethods();
// The fills the named method offers, its default first; empty for a text naming no method.
const std::vector<std::string>& fillMethodsFor(const std::string& method);

// 0..5 in list order; 0 for a text naming no method.
int placementMethodCode(const std::string& method);
// 10 Center, 20 Start Point, 30 End Point, 40 Block Corner, 50 Scale, 60 Stretch, 70 Fit,
// 90 Border Only; 20 for any other text.
int fillMethodCode(const std::string& fill);
inline int placementCodeOf(const std::string& method, const std::string& fill) {
  return placementMethodCode(method) + fillMethodCode(fill);
}

// "POINTCENTER" ... "MULTINONE"; empty for a code without a picture.
std::string placementPictureName(int placementCode);
// supt/ktPlacementPics/<name>.bmp under the program folder; empty for a code without one.
std::filesystem::path placementPicturePath(int placementCode);

}  // namespace farnolia
