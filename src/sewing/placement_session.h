#pragma once

// Placing the loaded pattern on the quilt from the display board: the placement menu, the
// fill and point screens of each method, recording the carriage position as a marked point,
// the placement view, and finishing on the ready screen (or at the start of a Multi-Point
// border).

#include <cstdint>
#include <functional>
#include <string>

namespace farnolia {

class Picture;

inline constexpr std::int16_t kPlacementMenuScreen = 22;
inline constexpr std::int16_t kOnePointScreen = 38;
inline constexpr std::int16_t kMultiPointScreen = 43;

// Done on a point screen before the point the method cannot do without was marked: the corner
// of One Point with Block Corner, a point of Multi-Point's Center.
inline constexpr const char* kMarkCornerFooter = "MARK A CORNER FIRST";
inline constexpr const char* kAddPointFooter = "ADD A POINT FIRST";

// The fill the method accepts in place of `fill` ("" = keep it: accepted or no check).
std::string fillReplacement(const std::string& method, const std::string& fill);
void checkFillMethod();
// Point key of a point screen → point number (1→1, 5→2, 6→3, 2→4, else 0).
std::int16_t pointNumberOfKey(std::int16_t key);
// Fill and point screens of a placement method (0 for a method outside the six).
std::int16_t fillScreenOf(const std::string& method);
std::int16_t pointScreenOf(const std::string& method);

// What the machine window lends the placement: taking its settings into SewParameters (and
// writing its preferences), its picture, and building the sewing point list into flatLines
// (answers the number of rows). Without them the placement uses flatLines as it stands.
struct PlacementSessionSteps {
  std::function<void()> storeSewParameters;
  std::function<Picture*()> picture;
  std::function<std::int32_t()> buildSewPointList;
};
void setPlacementSessionSteps(PlacementSessionSteps steps);

void startPlacementSession();
void loadPatternForPlacement();
void showPlacementMenu();
void showFillScreen();
void placePattern();
void showOnePointScreen();
// False when the board gave no fresh position: nothing is recorded (footer).
bool recordPlacementPoint(std::int16_t key);
void initPlacementPoints();
void drawPlacementView();
// Done on a point screen: the placement to be sewn is made from the points as they stand (the
// method's default for each point left unmarked), drawn and checked against the safety area;
// the ready screen follows only when it was made and lies within the area. Otherwise the point
// screen stays with the reason: the point the method has no default for, the refusal, or the
// safety indication.
void finishPlacementPoints();
// Closes the Multi-Point outline, then finishes as Done.
void finishMultiPoint();

void installPlacementSession();

}  // namespace farnolia
