#pragma once

// The simulated machine's front panel, shown beside the main window with --machine sim: the
// display board's screen (title, the eight key labels of two 9-character lines, inverted where
// the program says so, the footer, on the backlight colour), its eight keys (1-4 on the left,
// 5-8 on the right, top to bottom) or the picture the program sent, and a status line of the
// carriage. A click on a key makes the display board send that key's message. Four arrows push
// the carriage by hand (as the operator does for the calibration corners) by the chosen step,
// only while the motors are off (greyed while they are on). The window follows the boards on a
// 100 ms timer. Like the real board, the panel stays usable while a window of the program is
// modal (the machine window, a message box).

#include "sim/sim_boards.h"

#include <QWidget>

#include <array>
#include <memory>

class QFrame;
class QGridLayout;
class QLabel;
class QComboBox;
class QPushButton;
class QToolButton;

namespace farnolia {

class Timer;

class frmVirtualPanel : public QWidget {
  Q_OBJECT

 public:
  explicit frmVirtualPanel(std::shared_ptr<SimMachine> machine, QWidget* parent = nullptr);
  ~frmVirtualPanel() override;

  // Shows the boards' state now.
  void refresh();
  // The carriage line: position in inches, motor counters, encoders, head and limits.
  std::string carriageStatus();

  QFrame* fraScreen;
  QLabel* lblTitle;
  std::array<QLabel*, 8> lblKey;
  QLabel* lblFooter;
  QLabel* lblPicture;  // the display board's picture, in place of the labels while shown
  std::array<QPushButton*, 8> btnKey;
  QLabel* lblStatus;
  // Push arrows: left, back, front, right; the step in inches.
  std::array<QToolButton*, 4> btnPush;
  QComboBox* cmbPushStep;

 protected:
  bool event(QEvent* event) override;

 private:
  void keyClicked(int key);
  void addPushRow(QGridLayout* grid);
  void pushClicked(int dx, int dy);
  void stayUsableOverModalWindow();
  void showPicture(const SimScreen& screen);

  std::shared_ptr<SimMachine> machine_;
  std::unique_ptr<Timer> refreshTimer_;
};

}  // namespace farnolia
