#pragma once

// A widget that shows a Picture 1:1 and reports the mouse in the picture's user coordinates.

#include "platform/picture.h"

#include <QWidget>

#include <filesystem>

namespace farnolia {

// Mouse buttons and shift state as the window code receives them.
inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
inline constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit PictureBox(QWidget* parent = nullptr);
  ~PictureBox() override;

  // The picture follows the widget's size; a user scale is kept across resizes.
  Picture& picture() { return picture_; }
  const Picture& picture() const { return picture_; }

  // Repaint now (drawing on the picture also schedules a repaint).
  void refresh();

  // With AutoSize on, the box takes the size of a picture loaded into it.
  bool AutoSize = false;
  bool loadFile(const std::filesystem::path& path);

 Q_SIGNALS:
  // button: the button pressed or released (move: the buttons held), as kLeftButton etc.;
  // shift: kShiftMask | kCtrlMask | kAltMask; x, y: the picture's user coordinates.
  void mouseDown(int button, int shift, double x, double y);
  void mouseMove(int button, int shift, double x, double y);
  void mouseUp(int button, int shift, double x, double y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Picture picture_;
};

}  // namespace farnolia
