/*
 * Builds the modal self-test dialog and runs each hardware check from its button. Clicks that work
 * the boards pass through one gate, guarded, which lets a single action run at a time, holds the
 * machine busy for its length and turns exceptions into messages. The two long motor tests turn
 * their own button into a stop button, and a click on it bypasses the gate to ask for the stop.
 * Closing follows the same rule: during an action it only asks for a stop, otherwise it runs the
 * closing steps once and ends the dialog. A file-level pointer gives other code the open window.
 */
#include "machinewindow/frm_kt_self_test.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <exception>

#include "machinelink/head_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_busy.h"
#include "machinewindow/self_test.h"
#include "pattern/helpers.h"
#include "platform/modal.h"
#include "sewing/board_watch.h"
#include "sewing/motor_control.h"
#include "sewing/run_stop.h"

namespace farnolia {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The cast drops the fraction toward zero, so 2300.9 shows as 2300 after two spaces.
std::string countCaption(double value) { return "  " + std::to_string(static_cast<long long>(value)); }

// The caption of a motor test's button while the test runs: a click then stops it.
const QString kStopCaption = QStringLiteral("Stop");

}  // namespace

namespace {
// Set by the constructor and cleared by the destructor, so it is null whenever no window exists.
frmKtSelfTest* openWindow = nullptr;
}  // namespace

frmKtSelfTest* openSelfTestWindow() { return openWindow; }

frmKtSelfTest::~frmKtSelfTest() {
  // Cleared only if it still points here, so a window opened later would keep its entry.
  if (openWindow == this) openWindow = nullptr;
}

frmKtSelfTest::frmKtSelfTest(QWidget* owner) : QDialog(owner) {
  openWindow = this;
  setObjectName("frmKtSelfTest");
  setWindowTitle("Motion Control Self Test");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* groups = new QGridLayout;
  layout->addLayout(groups);

  auto* keys = new QGroupBox("Button and Display Test", this);
  auto* keyGrid = new QGridLayout(keys);
  for (int n = 0; n < 8; ++n) {
    btnFrontPanelButton[static_cast<std::size_t>(n)] = new QPushButton(QString::number(n + 1), keys);
    // Keys fill two columns of four from the top down: n = 5 is key 6, at row 1, column 1.
    keyGrid->addWidget(btnFrontPanelButton[static_cast<std::size_t>(n)], n % 4, n / 4);
    connect(btnFrontPanelButton[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
            [this, n] { guarded([n] { toggleSelfTestKeyLabel(n + 1); }); });
  }
  const char* colours[] = {"Magenta", "Red", "Blue", "None"};
  for (int k = 0; k < 4; ++k) {
    auto* option = new QRadioButton(colours[k], keys);
    optDispColor[static_cast<std::size_t>(k)] = option;
    keyGrid->addWidget(option, k, 2);
    const std::string name = colours[k];
    connect(option, &QRadioButton::clicked, this, [this, name] { guarded([name] { setSelfTestBacklight(name); }); });
  }
  // Setting the check from code emits no clicked signal, so this sends no backlight command.
  optDispColor[0]->setChecked(true);
  groups->addWidget(keys, 0, 0);

  auto* motors = new QGroupBox("Motors and Encoders", this);
  auto* motorGrid = new QGridLayout(motors);
  btnMotorEngage = new QPushButton("Motor", motors);
  lblEngaged = new QLabel("Disengaged", motors);
  const char* captions[] = {"X:", "Y:", "X:", "Y:", "Encoder"};
  // Labels 0 and 1 take the commanded counts, 2 and 3 the encoder counts, and 4 is the heading
  // above the encoder pair.
  for (std::size_t k = 0; k < Label1.size(); ++k) Label1[k] = new QLabel(captions[k], motors);
  btnRunMotors = new QPushButton("Run Test", motors);
  motorGrid->addWidget(btnMotorEngage, 0, 0);
  motorGrid->addWidget(lblEngaged, 0, 1);
  motorGrid->addWidget(Label1[0], 1, 0);
  motorGrid->addWidget(Label1[1], 2, 0);
  motorGrid->addWidget(Label1[4], 0, 2);
  motorGrid->addWidget(Label1[2], 1, 2);
  motorGrid->addWidget(Label1[3], 2, 2);
  motorGrid->addWidget(btnRunMotors, 3, 0, 1, 3);
  connect(btnMotorEngage, &QPushButton::clicked, this, [this] { guarded([this] { toggleMotors(); }); });
  connect(btnRunMotors, &QPushButton::clicked, this, [this] {
    // Must come before guarded, which returns at once while the test runs and would swallow the
    // stop click.
    if (stopClicked(btnRunMotors)) return;
    guarded([this] { runTest(); });
  });
  groups->addWidget(motors, 0, 1);

  auto* sewing = new QGroupBox("Sewing", this);
  auto* sewingLayout = new QVBoxLayout(sewing);
  sewingLayout->addWidget(new QLabel("A 2300 x 230 count rectangle", sewing));
  btnStartSewing = new QPushButton("Start Sewing", sewing);
  sewingLayout->addWidget(btnStartSewing);
  connect(btnStartSewing, &QPushButton::clicked, this, [this] {
    if (stopClicked(btnStartSewing)) return;
    guarded([this] {
      // The board is checked before the caption changes, so without it the button never reads as a
      // stop.
      if (motorConnected()) runStoppable(btnStartSewing, [] { sewTestRectangle(); });
    });
  });
  groups->addWidget(sewing, 1, 0);

  auto* switches = new QGroupBox("Limit Switches", this);
  auto* switchGrid = new QGridLayout(switches);
  chkTop = new QCheckBox("Back", switches);
  chkLeft = new QCheckBox("Left", switches);
  chkRight = new QCheckBox("Right", switches);
  chkBottom = new QCheckBox("Front", switches);
  btnLimitSwitches = new QPushButton("Get Switches", switches);
  switchGrid->addWidget(chkTop, 0, 1);
  switchGrid->addWidget(chkLeft, 1, 0);
  switchGrid->addWidget(chkRight, 1, 2);
  switchGrid->addWidget(chkBottom, 2, 1);
  switchGrid->addWidget(btnLimitSwitches, 3, 0, 1, 3);
  connect(btnLimitSwitches, &QPushButton::clicked, this, [this] { guarded([this] { getSwitches(); }); });
  groups->addWidget(switches, 1, 1);

  auto* buttons = new QHBoxLayout;
  btnDriverLoad = new QPushButton("Reset USB Driver Load", this);
  btnExit = new QPushButton("Exit Self Tests", this);
  buttons->addWidget(btnDriverLoad);
  buttons->addStretch(1);
  buttons->addWidget(btnExit);
  layout->addLayout(buttons);
  connect(btnDriverLoad, &QPushButton::clicked, this, [this] { guarded([] { resetUsbDriverLoad(); }); });
  connect(btnExit, &QPushButton::clicked, this, [this] {
    guarded([] { selfTestExitSteps(); });
    // Stands outside guarded, so busy_ is false again after the exit steps. If another action is
    // still running, guarded skips those steps and this close only asks that action to stop.
    close();
  });

  auto* status = new QHBoxLayout;
  statusPanel[0] = new QLabel(qs("Motor Port: " + boardPortText(motorComPort, motorHandle)), this);
  statusPanel[1] = new QLabel(qs("Display Port: " + boardPortText(displayComPort, displayHandle)), this);
  for (QLabel* panel : statusPanel) {
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    status->addWidget(panel, 1);
  }
  layout->addLayout(status);

  // Going through guarded keeps an exception of the opening steps from leaving the constructor;
  // the window is still built.
  guarded([] { selfTestOpening(); });
}

template <typename Work>
void frmKtSelfTest::guarded(Work work) {
  // The tests wait on the boards and pump events: one action at a time.
  if (busy_) return;
  // A click taken by the events a wait of the link pumps: what the action sends would wait
  // behind that wait, and its messages would tell of motors the board has not switched off yet.
  if (machineIoBusy()) {
    // The work is copied into the deferred call, and the QPointer turns null if the window is
    // destroyed first. When it runs, it passes all the checks again.
    deferAfterIo([window = QPointer<frmKtSelfTest>(this), work] {
      if (window) window->guarded(work);
    });
    return;
  }
  busy_ = true;
  // The operator's click starts afresh: a stop asked before it, that no stop took up, is
  // forgotten.
  if (!machineBusy()) clearStopForFreshStart();
  // Declared outside the try, so the machine stays busy while an error message is shown and is
  // released only after busy_ is cleared.
  const MachineBusyScope machine;
  try {
    work();
  } catch (const std::exception& error) {
    // Showing the message may itself throw; swallowing that lets control reach the line that
    // clears busy_, without which every later click would be ignored.
    try {
      askUser("Self Test", error.what(), "OK", "", "");
    } catch (...) {
    }
  } catch (...) {
    try {
      askUser("Self Test", "An unexpected error occurred.", "OK", "", "");
    } catch (...) {
    }
  }
  busy_ = false;
}

// The button's caption doubles as the running state that stopClicked reads. The scope guard puts
// the old caption back even when the test throws, so the button can start a test again.
template <typename Test>
void frmKtSelfTest::runStoppable(QPushButton* button, Test test) {
  const QString caption = button->text();
  button->setText(kStopCaption);
  const auto restore = qScopeGuard([button, caption] { button->setText(caption); });
  test();
}

// Only asks for the stop and returns at once; the caption changes back when the test itself ends.
// True tells the caller not to start anything.
bool frmKtSelfTest::stopClicked(QPushButton* button) {
  if (button->text() != kStopCaption) return false;
  requestMachineStop();
  return true;
}

void frmKtSelfTest::getSwitches() {
  if (!motorConnected()) return;
  LimitSwitchBoxes boxes;
  // The second reading overwrites the first, so the boxes show the later one.
  for (int pass = 0; pass < 2; ++pass) boxes = readLimitSwitches();
  chkLeft->setChecked(boxes.left);
  chkRight->setChecked(boxes.right);
  chkTop->setChecked(boxes.back);
  chkBottom->setChecked(boxes.front);
}

void frmKtSelfTest::toggleMotors() {
  if (!motorConnected()) return;
  // The label's text is the only record of the state here, so it must match the constructor's
  // wording exactly. It changes after the command, so a command that throws leaves it as it was.
  if (lblEngaged->text() == "Disengaged") {
    enableMotors();
    lblEngaged->setText("Engaged");
  } else {
    switchMotorsOff();
    lblEngaged->setText("Disengaged");
  }
}

void frmKtSelfTest::runTest() {
  if (!motorConnected()) return;
  MotorTestResult result;
  // The test writes into the local result by reference, which is sound because runStoppable
  // returns only after the test has ended.
  runStoppable(btnRunMotors, [&result] { result = runMotorTest(); });
  // A test that did not run leaves the counts of the previous one on display.
  if (!result.ran) return;
  Label1[0]->setText(qs("X:" + countCaption(result.commandedX)));
  Label1[1]->setText(qs("Y:" + countCaption(result.commandedY)));
  Label1[2]->setText(qs("X:" + countCaption(result.encoderX)));
  Label1[3]->setText(qs("Y:" + countCaption(result.encoderY)));
}

void frmKtSelfTest::markKey(int key) {
  // Other key numbers are ignored, which keeps the index within 0 to 7.
  if (key < 1 || key > 8) return;
  btnFrontPanelButton[static_cast<std::size_t>(key - 1)]->setStyleSheet("background-color: rgb(0, 255, 0);");
}

// Escape reaches a dialog through reject; sending it to close makes it obey closeEvent's rules
// too.
void frmKtSelfTest::reject() { close(); }

void frmKtSelfTest::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The test under way stops; the window closes when asked again.
    requestMachineStop();
    event->ignore();
    return;
  }
  if (!closingStepsDone_) {
    // Set before the steps run, so another close cannot repeat them, even if they failed.
    closingStepsDone_ = true;
    guarded([] { selfTestClosing(); });
  }
  event->accept();
  QDialog::done(QDialog::Accepted);
}

void showSelfTest() {
  if (headModel() == 22) pkEnter();
  // The window is a local, destroyed as this function returns, which also clears the pointer to
  // it. Its constructor already runs the opening steps, so the call for model 22 has to come
  // before it.
  frmKtSelfTest window(newDialogOwner());
  showModal(window);
}

}  // namespace farnolia
