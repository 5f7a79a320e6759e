#pragma once

// The simulated machine's front panel, shown beside the main window with --machine sim: the
// display board's screen (its text rows: title, the eight key labels of two 9-character lines,
// inverted where the program says so, the footer, on the backlight colour) or the picture the
// program sent, its eight keys beside their labels (1-4 on the left, 5-8 on the right, top to
// bottom), and a status line of the carriage. A click on a key makes the display board send that key's message. Four arrows push
// the carriage by hand (as the operator does for the calibration corners) by the chosen step,
// only while the motors are off (greyed while they are on). The window follows the boards on a
// 100 ms timer, and inside the program's held pauses (where no timer runs) at every look of the
// pause. Like the real board, the panel stays usable while a window of the program is modal
// (the machine window, a message box).

#include "sim/sim_boards.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QPainter;
class QComboBox;
class QPushButton;
class QToolButton;

namespace farnolia {

class HeldPauseWatch;
class Timer;

// The display board's screen as the panel draws it: the text rows of SimTextLayout in a fixed
// font on the backlight colour, key labels inverted where the board was told so, or the
// picture the program sent in place of the text.
class SimDisplayFace : public QWidget {
 public:
  explicit SimDisplayFace(QWidget* parent);

  void showScreen(const SimScreen& screen);
  // The rows as drawn; empty while the picture is shown.
  const std::array<QString, SimTextLayout::kRows>& shownRows() const { return rows_; }
  // Where `count` characters from `column` of `row` are drawn, in the face's coordinates.
  QRect textRect(int row, int column, int count) const;
  // The height that belongs to key 1..8: its label's two rows and half the blank row above and
  // below them.
  std::pair<int, int> keySpan(int key) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintText(QPainter& painter);
  void paintPicture(QPainter& painter);

  QFont font_;
  int columnWidth_ = 0;
  int rowHeight_ = 0;
  QPoint textOrigin_;
  SimScreen screen_;
  std::array<QString, SimTextLayout::kRows> rows_;
};

class frmVirtualPanel : public QWidget {
  Q_OBJECT

 public:
  explicit frmVirtualPanel(std::shared_ptr<SimMachine> machine, QWidget* parent = nullptr);
  ~frmVirtualPanel() override;

  // Shows the boards' state now.
  void refresh();
  // The carriage line: position in inches, motor counters, encoders, head and limits.
  std::string carriageStatus();

  QWidget* fraKeys;  // the display with its keys at its sides
  SimDisplayFace* picDisplay;
  std::array<QPushButton*, 8> btnKey;
  QLabel* lblStatus;
  // Push arrows: left, back, front, right; the step in inches.
  std::array<QToolButton*, 4> btnPush;
  QComboBox* cmbPushStep;

 private:
  void keyClicked(int key);
  void addPushRow(QGridLayout* grid);
  void pushClicked(int dx, int dy);
  void placeKeys();

  std::shared_ptr<SimMachine> machine_;
  std::unique_ptr<Timer> refreshTimer_;
  std::unique_ptr<HeldPauseWatch> pauseWatch_;
};

// Where the front panel's frame goes, in screen coordinates, beside a window of the program
// whose frame is `window` and whose parts `keepClear` must stay visible, inside `available`:
// right of the window, else left of it, below it or above it; where none of these fits, the place
// nearest the window's top right corner that covers none of `keepClear`; where there is none,
// the one that covers the least of them.
QRect placeVirtualPanel(const QRect& available, const QSize& panel, const QRect& window,
                        const std::vector<QRect>& keepClear);

// The gap the panel keeps to the window beside it, in pixels.
inline constexpr int kVirtualPanelGap = 8;

}  // namespace farnolia
