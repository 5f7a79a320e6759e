#pragma once

// Windows are laid out in twips, as they were designed; the screen counts a fixed 15 twips to
// the pixel (kTwipsPerPixel), so layouts do not depend on the screen. The layouts were drawn
// for an 8-point sans serif at 96 dpi: layoutFont is the font that keeps their captions within
// the widths they were given.

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QEvent;
class QWidget;

namespace farnolia {

// Pixels of a twips length, rounded to the nearest.
int twipsToPixels(double twips);

// Places the widget in its parent, all four values in twips.
void placeTwips(QWidget* widget, double left, double top, double width, double height);

// The windows' font: 8 points of the installed sans serif that best keeps the layouts'
// captions within their controls.
QFont layoutFont();
// Makes layoutFont the application's font. Runs once the application object exists and before
// any window is made.
void useLayoutFont();

// The width a window needs for its title bar to show the whole title: the title in the title
// bar's font and room for the window's icon and buttons.
int titleBarWidth(const QString& title);

// What a window manager adds around a window that is not shown yet (its real frame is known
// only once shown): generous, so that a window placed with it stays on the screen.
inline constexpr QMargins kAssumedWindowFrame{4, 30, 4, 4};

// Moves a top-level window so that its frame, title bar included, starts at `frameTopLeft`.
// Before a window is first shown Qt places its frame there itself. Once shown, the frame is
// known only after the window manager has framed the window; a move before that would put the
// window's inside at the point and its title bar above it, so the assumed frame is allowed for.
void moveFrameTo(QWidget& window, QPoint frameTopLeft);

// Where a window whose outer rectangle (frame included) is `wanted` starts: made no larger
// than `available`, then moved just as far as needed to lie inside it.
QRect placeWithin(const QRect& wanted, const QRect& available);

// Shrinks a top-level window that is larger than the available area of its screen (the
// desktop's panels excluded), frame and title bar included, and moves one placed by the program
// so that it lies within that area. A window never moved keeps the place it gets when shown.
void fitOnScreen(QWidget& window);

// The size a window whose body scrolls wants: the body's size plus `extraHeight` (menu and
// status bars), and the width of a vertical scroll bar where its screen is too low for all of
// it, so that only the height scrolls.
QSize scrolledWindowSize(const QWidget& window, QSize body, int extraHeight, int scrollBarWidth);

// Places a top-level window in the middle of the available area of its screen, fitted to it.
void centreOnScreen(QWidget& window);

// A key press of Enter or Return. A box that takes it for its own command consumes it: an
// editable list hands a key its box ignored back to the box, which would act twice.
bool isEnterKey(const QEvent& event);

}  // namespace farnolia
