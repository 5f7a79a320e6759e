/*
 * Drawing on the picture calls its change handler, which schedules a paint event that copies the
 * shown image onto the widget. Fetching that image also re-arms the handler for the next change.
 * Widget resizes pass to the picture, and mouse positions go through its scale before being
 * emitted.
 */
#include "platform/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace farnolia {

namespace {

// Bits add up: left and right held together give 1 | 2 = 3.
int buttonCode(Qt::MouseButtons buttons) {
  int code = 0;
  if (buttons & Qt::LeftButton) code |= kLeftButton;
  if (buttons & Qt::RightButton) code |= kRightButton;
  if (buttons & Qt::MiddleButton) code |= kMiddleButton;
  return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers) {
  int code = 0;
  if (modifiers & Qt::ShiftModifier) code |= kShiftMask;
  if (modifiers & Qt::ControlModifier) code |= kCtrlMask;
  if (modifiers & Qt::AltModifier) code |= kAltMask;
  return code;
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The window code follows the mouse across a picture with no button held, as in a drag.
  setMouseTracking(true);
  // At least 1 x 1, even when the widget has no width or height.
  picture_.resize(std::max(1, width()), std::max(1, height()));
  picture_.setChangeHandler([this] { update(); });
}

// The handler captures this, so it is dropped before the widget goes.
PictureBox::~PictureBox() { picture_.setChangeHandler(nullptr); }

void PictureBox::refresh() { repaint(); }

bool PictureBox::loadFile(const std::filesystem::path& path) {
  if (!picture_.loadFile(path)) return false;
  // With AutoSize off, the picture can differ in size from the widget until the next resize event.
  if (AutoSize) resize(picture_.pixelWidth(), picture_.pixelHeight());
  update();
  return true;
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Qt clears nothing under WA_OpaquePaintEvent, so whatever a smaller picture leaves uncovered
  // must be filled here.
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, 0, picture_.displayImage());
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_.resize(std::max(1, width()), std::max(1, height()));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  Q_EMIT mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()),
                   picture_.toUserX(at.x()), picture_.toUserY(at.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // A move has no button of its own, so this reads the held set, 0 when none is down.
  Q_EMIT mouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                   picture_.toUserX(at.x()), picture_.toUserY(at.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  Q_EMIT mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()),
                 picture_.toUserX(at.x()), picture_.toUserY(at.y()));
}

}  // namespace farnolia
