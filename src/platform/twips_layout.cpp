#include "platform/twips_layout.h"

#include <cmath>

#include <QWidget>

#include "platform/picture.h"

namespace farnolia {

int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

void placeTwips(QWidget* widget, double left, double top, double width, double height) {
  widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                      twipsToPixels(height));
}

}  // namespace farnolia
