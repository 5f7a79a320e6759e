#include "platform/twips_layout.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "platform/picture.h"

namespace farnolia {

namespace {

constexpr double kLayoutFontPoints = 8;
// The first installed one is used: at 8 points Liberation Sans keeps every caption within its
// control; of the DejaVu faces the condensed one comes closest.
constexpr const char* kLayoutFontFamilies[] = {"Liberation Sans", "DejaVu Sans Condensed",
                                               "DejaVu Sans"};

// Title bars commonly use a bold font a little larger than the windows' own.
constexpr double kTitleFontPoints = 10;
// The window's icon and its minimise, maximise and close buttons.
constexpr int kTitleBarButtonsWidth = 110;

QString installedLayoutFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const char* family : kLayoutFontFamilies) {
    if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive)) {
      return QString::fromLatin1(family);
    }
  }
  return QStringLiteral("Sans Serif");
}

}  // namespace

int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

void placeTwips(QWidget* widget, double left, double top, double width, double height) {
  widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                      twipsToPixels(height));
}

QFont layoutFont() {
  QFont font(installedLayoutFamily());
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kLayoutFontPoints);
  return font;
}

void useLayoutFont() { QApplication::setFont(layoutFont()); }

int titleBarWidth(const QString& title) {
  QFont font = layoutFont();
  font.setPointSizeF(kTitleFontPoints);
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtonsWidth;
}

void moveFrameTo(QWidget& window, QPoint frameTopLeft) {
  const bool frameAwaited = window.testAttribute(Qt::WA_WState_Created) &&
                            !window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
                            window.frameGeometry() == window.geometry();
  const QPoint assumedInside(kAssumedWindowFrame.left(), kAssumedWindowFrame.top());
  window.move(frameAwaited ? frameTopLeft + assumedInside : frameTopLeft);
}

QRect placeWithin(const QRect& wanted, const QRect& available) {
  QRect placed(wanted.topLeft(), wanted.size().boundedTo(available.size()));
  placed.moveLeft(
      std::clamp(placed.left(), available.left(), available.right() - placed.width() + 1));
  placed.moveTop(
      std::clamp(placed.top(), available.top(), available.bottom() - placed.height() + 1));
  return placed;
}

void fitOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  // A window's position is that of its frame. Shown by a window manager the frame is known;
  // before that it is assumed.
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  const QMargins margins =
      frame != inner ? QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                frame.right() - inner.right(), frame.bottom() - inner.bottom())
                     : kAssumedWindowFrame;
  const QRect outer(window.pos(), window.size().grownBy(margins));
  const QRect placed = placeWithin(outer, screen->availableGeometry());
  const QSize fitted = placed.size().shrunkBy(margins);
  if (fitted != window.size()) window.resize(fitted.expandedTo(window.minimumSize()));
  // A window never moved is placed when shown (a dialog centred on its owner or the screen,
  // kept on it); moving it here would lose that.
  if (window.testAttribute(Qt::WA_Moved) && placed.topLeft() != window.pos()) {
    moveFrameTo(window, placed.topLeft());
  }
}

QSize scrolledWindowSize(const QWidget& window, QSize body, int extraHeight, int scrollBarWidth) {
  QSize wanted(body.width(), body.height() + extraHeight);
  const QScreen* screen = window.screen();
  const int room = screen ? screen->availableGeometry().height() - kAssumedWindowFrame.top() -
                                kAssumedWindowFrame.bottom()
                          : wanted.height();
  if (wanted.height() > room) wanted.rwidth() += scrollBarWidth;
  return wanted;
}

void centreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QSize outer = window.size().grownBy(kAssumedWindowFrame);
  const QRect available = screen->availableGeometry();
  window.move(available.left() + (available.width() - outer.width()) / 2,
              available.top() + (available.height() - outer.height()) / 2);
  fitOnScreen(window);
}

bool isEnterKey(const QEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent&>(event).key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace farnolia
