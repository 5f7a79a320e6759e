#pragma once

// Windows are laid out in twips, as they were designed; the screen counts a fixed 15 twips to
// the pixel (kTwipsPerPixel), so layouts do not depend on the screen.

class QWidget;

namespace farnolia {

// Pixels of a twips length, rounded to the nearest.
int twipsToPixels(double twips);

// Places the widget in its parent, all four values in twips.
void placeTwips(QWidget* widget, double left, double top, double width, double height);

}  // namespace farnolia
