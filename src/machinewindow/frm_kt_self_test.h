#pragma once

// The "Motion Control Self Test" window: limit switches, motors and encoders, the sewn test
// rectangle, the display keys and backlight, and the USB driver reset. Motor controls do
// nothing without the motor board, display controls nothing without the display board.

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace farnolia {

class frmKtSelfTest : public QDialog {
  Q_OBJECT

 public:
  explicit frmKtSelfTest(QWidget* owner = nullptr);

  std::array<QPushButton*, 8> btnFrontPanelButton{};
  std::array<QRadioButton*, 4> optDispColor{};
  QPushButton* btnMotorEngage;
  QLabel* lblEngaged;
  std::array<QLabel*, 5> Label1{};
  QPushButton* btnRunMotors;
  QPushButton* btnStartSewing;
  QCheckBox* chkTop;
  QCheckBox* chkLeft;
  QCheckBox* chkRight;
  QCheckBox* chkBottom;
  QPushButton* btnLimitSwitches;
  QPushButton* btnExit;
  QPushButton* btnDriverLoad;
  std::array<QLabel*, 2> statusPanel{};

  // A display key pressed on the self-test screen: key n (1..8) turns its button green.
  void markKey(int key);
  ~frmKtSelfTest() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  template <typename Work>
  void guarded(Work work);
  // A motor test from its button, which reads "Stop" while the test runs.
  template <typename Test>
  void runStoppable(QPushButton* button, Test test);
  // A click on a test's button while it reads "Stop": the test is asked to stop (true).
  bool stopClicked(QPushButton* button);
  void getSwitches();
  void toggleMotors();
  void runTest();

  bool busy_ = false;
  bool closingStepsDone_ = false;
};

// The self-test window while it is open, else nullptr (the display board's key test marks
// its buttons).
frmKtSelfTest* openSelfTestWindow();

}  // namespace farnolia
