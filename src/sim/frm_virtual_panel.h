#pragma once

// The simulated machine's front panel, shown beside the main window with --machine sim: the
// display board's screen (title, the eight key labels of two 9-character lines, inverted where
// the program says so, the footer, on the backlight colour), its eight keys (1-4 on the left,
// 5-8 on the right, top to bottom) or the picture the program sent, and a status line of the carriage. A click on a key makes
// the display board send that key's message. The window follows the boards on a 100 ms timer.

#include "sim/sim_boards.h"

#include <QWidget>

#include <array>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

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

 private:
  void keyClicked(int key);
  void showPicture(const SimScreen& screen);

  std::shared_ptr<SimMachine> machine_;
  std::unique_ptr<Timer> refreshTimer_;
};

}  // namespace farnolia
