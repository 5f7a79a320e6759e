/*
 * Maps the names of placement methods and fills to numbers, and their sum to a picture file. The
 * method supplies the units digit and the fill the tens, so one number identifies the pair. The
 * list order of the methods is their code and also selects their fills, so reordering it changes
 * both.
 */
#include "machinewindow/placement_methods.h"

#include <array>
#include <utility>

#include "platform/program_folder.h"

namespace farnolia {
namespace {

// Lives as long as the program, so a reference to it can be returned for an unknown method.
const std::vector<std::string> kNoFills;

}  // namespace

const std::vector<std::string>& placementMethods() {
  static const std::vector<std::string> methods = {"One Point",    "Two Points",  "Block",
                                                   "Tilted Block", "Four Points", "Multi-Point"};
  return methods;
}

const std::vector<std::string>& fillMethodsFor(const std::string& method) {
  // Entry i belongs to method i of placementMethods; both lists must keep the same order and
  // length.
  static const std::array<std::vector<std::string>, 6> fills = {{
      {"Start Point", "End Point", "Center", "Block Corner"},
      {"Start Point", "End Point", "Center", "Scale", "Stretch"},
      {"Center", "Fit", "Stretch"},
      {"Center", "Fit", "Stretch"},
      {"Center", "Fit", "Stretch"},
      {"Center", "Border Only"},
  }};
  const std::vector<std::string>& methods = placementMethods();
  for (std::size_t i = 0; i < methods.size(); ++i) {
    if (methods[i] == method) return fills[i];
  }
  return kNoFills;
}

int placementMethodCode(const std::string& method) {
  const std::vector<std::string>& methods = placementMethods();
  for (std::size_t i = 0; i < methods.size(); ++i) {
    if (methods[i] == method) return static_cast<int>(i);
  }
  return 0;
}

int fillMethodCode(const std::string& fill) {
  // Multiples of ten leave the units free for the method: "Two Points" (1) with "Scale" (50) gives
  // 51.
  static const std::array<std::pair<const char*, int>, 8> codes = {{{"Start Point", 20},
                                                                    {"End Point", 30},
                                                                    {"Block Corner", 40},
                                                                    {"Fit", 70},
                                                                    {"Stretch", 60},
                                                                    {"Scale", 50},
                                                                    {"Center", 10},
                                                                    {"Border Only", 90}}};
  for (const auto& [name, code] : codes) {
    if (fill == name) return code;
  }
  return 20;
}

std::string placementPictureName(int placementCode) {
  // The name endings differ from the fill names: 51, a "Scale" fill, has the STRETCH picture, and
  // 61, a "Stretch" fill, has SKEW.
  static const std::array<std::pair<int, const char*>, 22> pictures = {{
      {10, "POINTCENTER"},   {20, "POINTSTART"},   {30, "POINTEND"},     {40, "POINTBLOCK"},
      {11, "POINTsCENTER"},  {21, "POINTsSTART"},  {31, "POINTsEND"},    {51, "POINTsSTRETCH"},
      {61, "POINTsSKEW"},    {12, "RECTCENTER"},   {42, "RECTBLOCK"},    {62, "RECTSKEW"},
      {72, "RECTFIT"},       {13, "TRECTCENTER"},  {43, "TRECTBLOCK"},   {63, "TRECTSKEW"},
      {73, "TRECTFIT"},      {14, "QUADCENTER"},   {64, "QUADSKEW"},     {74, "QUADFIT"},
      {15, "MULTICENTER"},   {95, "MULTINONE"},
  }};
  for (const auto& [code, name] : pictures) {
    if (code == placementCode) return name;
  }
  return {};
}

std::filesystem::path placementPicturePath(int placementCode) {
  const std::string name = placementPictureName(placementCode);
  // Without this check an unknown code would yield a path to a file named just ".bmp".
  if (name.empty()) return {};
  return programFolder() / "supt" / "ktPlacementPics" / (name + ".bmp");
}

}  // namespace farnolia
