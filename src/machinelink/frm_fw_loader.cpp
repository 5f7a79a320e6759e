/*
 * Shows the updater window and runs the board updates from it. The constructor builds the labels,
 * reads the update list and starts a timer whose tick enters runCheck, which offers the due
 * updates, loads them and checks the versions again. FT_Download runs inside these calls and
 * reports back through the window's FirmwareLoaderView methods. Closing the window sets closed_
 * and downloadAbort, and the sequences test closed_ after their waits before they go on.
 * autoUpdateMode chooses between the self-closing and the manual window and has to be set before
 * the window is built.
 */
#include "machinelink/frm_fw_loader.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "machinelink/display_commands.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/twips_layout.h"
#include "shell/branding.h"

namespace farnolia {

int autoUpdateMode = 0;

namespace {

constexpr std::int64_t kCheckDelayMs = 500;
constexpr std::int64_t kBootloaderSettleMs = 250;
constexpr std::int64_t kClosingPauseMs = 700;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Runs an event handler's work; nothing may leave it.
template <typename Work>
void guarded(const char* what, Work work) {
  // Qt does not support exceptions that pass through its event loop, so a failure ends here as a
  // line on stderr. The work stops where it threw.
  try {
    work();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "firmware updater, %s: %s\n", what, failure.what());
  } catch (...) {
    std::fprintf(stderr, "firmware updater, %s: unknown failure\n", what);
  }
}

// "1.0.0" -> "1.0".
std::string majorMinor(const std::string& version) {
  const std::size_t first = version.find('.');
  if (first == std::string::npos) return version;
  // "1.2" has no second dot: find gives npos, and substr(0, npos) then returns the whole text.
  const std::size_t second = version.find('.', first + 1);
  return version.substr(0, second);
}

QLabel* hiddenLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->hide();
  return label;
}

void showText(QLabel* label, const std::string& text) {
  label->setText(qt(text));
  label->show();
}

std::string portName(std::int16_t port, FT_HANDLE handle) {
  return (port < 0 ? "" : "COM") + boardPortText(port, handle);
}

// pumpEvents can deliver a click that closes the window, which is why UpdateMotor tests closed_
// after calling this. ReadPos runs only with bytes waiting, so a board that sent nothing costs
// just the pause.
void readWaitingMotorReplies() {
  sleepMs(kBootloaderSettleMs);
  pumpEvents();
  if (getQueueStatus(motorIndex) > 0) ReadPos();
}

}  // namespace

frmFWloader::frmFWloader(QWidget* parent)
    : QWidget(parent, Qt::Dialog), checkTimer_(std::make_unique<Timer>()) {
  setObjectName("frmFWloader");
  // runFirmwareLoader and checkFirmwareUpdates hold the window as a local variable, so Qt must not
  // delete it when it closes; that would destroy it twice.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar(this);
  layout->setMenuBar(menus);
  FileMenu = menus->addMenu("&File");
  QMenu* OpenMenu = FileMenu->addMenu("&Load");
  OpenMenu->addAction("&Motor", this, [this] { loadFromMenu(FirmwareBoard::motor); });
  OpenMenu->addAction("&Display", this, [this] { loadFromMenu(FirmwareBoard::display); });
  FileMenu->addAction("E&xit", this, [this] { close(); });
  InfoMenu = menus->addMenu("&About");
  InfoMenu->addAction("&About", this, [this] {
    guarded("about", [this] {
      frmFWSplash splash(this);
      showModal(splash);
    });
  });

  fraUpdate = new QGroupBox("Firmware Update", this);
  auto* update = new QVBoxLayout(fraUpdate);
  lblStatus = new QLabel("Idle", fraUpdate);
  lblStatus->setObjectName("lblStatus");
  lblLineCount = hiddenLabel("", fraUpdate, "lblLineCount");
  ProgressBar1 = new QProgressBar(fraUpdate);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->hide();
  lblMotorUpdate = hiddenLabel("Motor Driver Update", fraUpdate, "lblMotorUpdate");
  lblDisplayUpdate = hiddenLabel("Display Update", fraUpdate, "lblDisplayUpdate");
  for (QWidget* w : std::initializer_list<QWidget*>{lblMotorUpdate, lblDisplayUpdate, lblStatus,
                                                    lblLineCount, ProgressBar1}) {
    update->addWidget(w);
  }
  layout->addWidget(fraUpdate);
  fraUpdate->hide();

  fraDates = new QGroupBox("File Dates", this);
  auto* dates = new QGridLayout(fraDates);
  Label16 = hiddenLabel("", fraDates, "Label16");
  lblModel = hiddenLabel("TCXXXX X", fraDates, "lblModel");
  lblMotorDate = hiddenLabel("", fraDates, "lblMotorDate");
  lblFileDate = hiddenLabel("000000", fraDates, "lblFileDate");
  lblMotorFilename = hiddenLabel("Motor Filename", fraDates, "lblMotorFilename");
  Label6 = hiddenLabel("", fraDates, "Label6");
  lblDispModel = hiddenLabel("", fraDates, "lblDispModel");
  lblDispDate = hiddenLabel("", fraDates, "lblDispDate");
  lblDispFileDate = hiddenLabel("000000", fraDates, "lblDispFileDate");
  lblDisplayFilename = hiddenLabel("Display Filename", fraDates, "lblDisplayFilename");
  const QLabel* motorColumn[] = {Label16, lblModel, lblMotorDate, lblFileDate, lblMotorFilename};
  QLabel* displayColumn[] = {Label6, lblDispModel, lblDispDate, lblDispFileDate,
                             lblDisplayFilename};
  // Each row holds the same item for both boards, motor in column 0 and display in column 1:
  // state, model, board date, file date, file name. Both arrays need the same order.
  for (int row = 0; row < 5; ++row) {
    dates->addWidget(const_cast<QLabel*>(motorColumn[row]), row, 0);
    dates->addWidget(displayColumn[row], row, 1);
  }
  layout->addWidget(fraDates);

  lblWarning = new QLabel(this);
  lblWarning->setObjectName("lblWarning");
  lblWarning->setAlignment(Qt::AlignCenter);
  QFont large = lblWarning->font();
  large.setPointSize(large.pointSize() + 4);
  large.setBold(true);
  lblWarning->setFont(large);
  layout->addWidget(lblWarning);

  Command3 = new QPushButton("E&xit", this);
  Command3->setObjectName("Command3");
  Command3->setEnabled(false);
  connect(Command3, &QPushButton::clicked, this, [this] {
    checkTimer_->setEnabled(false);
    close();
  });
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(Command3);
  layout->addLayout(bottom);

  auto* statusBar = new QHBoxLayout;
  for (QLabel*& panel : lblPanels) {
    panel = new QLabel(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    statusBar->addWidget(panel, 1);
  }
  layout->addLayout(statusBar);

  // Loading: a failure here leaves the window as far as it was set up.
  guarded("loading", [this] {
    // This part comes after the widgets because readUpdateFileNames gets the window as its view
    // and may write to the labels. The automatic window hides its menus and Exit, which leaves no
    // menu to start a load by hand during the run.
    const bool automatic = autoUpdateMode == 1;
    lblWarning->setText(automatic ? "Do NOT interrupt while updating!"
                                  : "Sewing Machine must be off while updating");
    Command3->setVisible(!automatic);
    FileMenu->menuAction()->setVisible(!automatic);
    InfoMenu->menuAction()->setVisible(!automatic);
    setWindowTitle(qt(caption()));
    lblPanels[0]->setText("Kestrava boards");
    lblPanels[1]->setText(qt("MOTOR PORT = " + portName(motorComPort, motorHandle)));
    lblPanels[2]->setText(qt("DISPLAY PORT = " + portName(displayComPort, displayHandle)));
    readUpdateFileNames(updateListPath(), *this, !automatic);
  });
  resize(560, 380);
  centreOnScreen(*this);
  checkTimer_->setInterval(kCheckDelayMs);
  // runCheck switches the timer off before it does anything else; a repeating timer could
  // otherwise tick again while its message boxes process events and start a second check.
  checkTimer_->onTick([this] { guarded("check", [this] { runCheck(); }); });
  checkTimer_->setEnabled(true);
}

// The destructor is defined here because the header only declares Timer, and unique_ptr needs the
// complete type to delete it.
frmFWloader::~frmFWloader() = default;

std::string frmFWloader::caption() const {
  return "Firmware Updater - V " + majorMinor(versionText);
}

void frmFWloader::setStatus(const std::string& text) { lblStatus->setText(qt(text)); }

void frmFWloader::setLineProgress(std::int32_t remaining, std::int32_t total) {
  if (total < 0) {
    lblLineCount->clear();
    lblLineCount->hide();
    ProgressBar1->hide();
    return;
  }
  lblLineCount->setText(QString::number(remaining));
  lblLineCount->show();
  // A total of 0 would give the bar the range 0 to 0, which Qt draws as a busy indicator, so the
  // maximum is at least 1. With total 200 and remaining 50 the counter reads 50 and the bar stands
  // at 150; the clamp keeps odd counts within the range.
  ProgressBar1->setMaximum(std::max(total, 1));
  ProgressBar1->setValue(std::clamp(total - remaining, 0, std::max(total, 1)));
  ProgressBar1->show();
}

void frmFWloader::showUpdateLabel(std::optional<FirmwareBoard> board) {
  // An empty optional equals neither board, so passing none hides both labels.
  lblMotorUpdate->setVisible(board == FirmwareBoard::motor);
  lblDisplayUpdate->setVisible(board == FirmwareBoard::display);
}

void frmFWloader::setExitEnabled(bool enabled) { Command3->setEnabled(enabled); }

void frmFWloader::showPushButtonPicture() {
  frmFWPush push(this);
  showModal(push);
}

void frmFWloader::setBoardState(FirmwareBoard board, BoardFirmwareState state) {
  QLabel* line = label(board, Label16, Label6);
  line->setText(qt(boardStateText(board, state)));
  // Clearing the style first gives the checking and noUpdateFile states plain colours, also after
  // a coloured state.
  line->setStyleSheet("");
  if (state == BoardFirmwareState::updateOffered) {
    line->setStyleSheet("color: yellow; background: blue;");
  } else if (state == BoardFirmwareState::current) {
    line->setStyleSheet("color: white; background: rgb(0, 128, 0);");
  }
  line->show();
}

void frmFWloader::setBoardModel(FirmwareBoard board, const std::string& text) {
  showText(label(board, lblModel, lblDispModel), text);
}

void frmFWloader::setBoardDate(FirmwareBoard board, const std::string& text) {
  showText(label(board, lblMotorDate, lblDispDate), text);
}

void frmFWloader::setFileDate(FirmwareBoard board, const std::string& text) {
  showText(label(board, lblFileDate, lblDispFileDate), text);
}

void frmFWloader::setFileName(FirmwareBoard board, const std::string& text) {
  showText(label(board, lblMotorFilename, lblDisplayFilename), text);
}

DownloadOutcome frmFWloader::UpdateMotor() {
  // The bootloader is enabled and the waiting replies are read before FT_Download starts its own
  // exchange with the board. The result is that of the download; the closing commands do not
  // change it.
  currentProcedure = "UpdateMotor ";
  sendMotorCommand("BL ENABLE");
  sendMotorCommand("BL VALUE");
  readWaitingMotorReplies();
  // A window closed meanwhile starts no download.
  const DownloadOutcome outcome =
      closed_ ? DownloadOutcome::aborted : FT_Download(FirmwareBoard::motor, *this);
  // Whatever happened, the board leaves its bootloader mode.
  sendMotorCommand("BL DISABLE");
  sendMotorCommand("BL VALUE");
  readWaitingMotorReplies();
  return outcome;
}

DownloadOutcome frmFWloader::UpdateDisplay() {
  currentProcedure = "UpdateDisplay ";
  // No bootloader command frames this download, unlike the motor board's. The logo command below
  // follows whichever outcome comes back, also when the window was closed and nothing was loaded.
  const DownloadOutcome outcome =
      closed_ ? DownloadOutcome::aborted : FT_Download(FirmwareBoard::display, *this);
  sendDisplayCommand("DISPLAY LOGO");
  return outcome;
}

void frmFWloader::finishAutomatic(const std::string& warning) {
  lblWarning->setText(qt(warning));
  // setText merely schedules a paint, so the window is drawn at once here; otherwise the pause
  // could pass with the old text still on screen.
  repaint();
  sleepMs(kClosingPauseMs);
  close();
}

void frmFWloader::runCheck() {
  // The check runs once per opening.
  checkTimer_->setEnabled(false);
  // Only the value 3 goes on, with both low bits set; otherwise the window closes without a
  // message, in manual mode too.
  if (connectionMask != 3) {
    close();
    return;
  }
  const bool automatic = autoUpdateMode == 1;
  // This call decides motorUpdateNeeded and displayUpdateNeeded, which the rest of the method
  // reads.
  FT_VersonCheck(*this);
  if (closed_) return;
  if (!motorUpdateNeeded && !displayUpdateNeeded) {
    if (automatic) finishAutomatic("Firmware versions are current");
    return;
  }
  fraUpdate->show();
  std::vector<std::string> failures;
  // Collects every outcome except loaded, with notStarted counted as a failure as well. An offer
  // the user declines never gets here and so leaves no failure.
  const auto note = [&failures](const char* board, DownloadOutcome outcome) {
    if (outcome != DownloadOutcome::loaded) {
      failures.push_back(std::string(board) + ": " + downloadOutcomeText(outcome));
    }
  };
  if (motorUpdateNeeded &&
      showMessageBox("Update the Motor firmware? (Highly recommended!)", msgbox::kYesNo,
                     caption()) == msgbox::kYes) {
    showMessageBox("Please turn the sewing maching OFF for firmware updates.\n(Leave carriage ON)",
                   msgbox::kOkOnly, caption());
    note("Motor", UpdateMotor());
    showMessageBox("Turn the sewing machine back ON", msgbox::kOkOnly, caption());
  }
  // closed_ is tested first, so a window closed during the motor update asks nothing about the
  // display board.
  if (!closed_ && displayUpdateNeeded &&
      showMessageBox("Update the Display firmware? (Highly recommended!)", msgbox::kYesNo,
                     caption()) == msgbox::kYes) {
    note("Display", UpdateDisplay());
  }
  if (closed_) return;
  fraUpdate->hide();
  checkFirmwareVersions(*this);
  if (!failures.empty()) {
    std::string text;
    for (const std::string& failure : failures) text += (text.empty() ? "" : "\n") + failure;
    lblWarning->setText(qt(text));
    // A failure stays in view: the window does not close by itself.
    Command3->show();
    // The constructor disabled Exit and automatic mode hid it, so it has to be both shown and
    // enabled for the user to leave by it.
    Command3->setEnabled(true);
    return;
  }
  if (automatic) finishAutomatic("Update complete.");
}

void frmFWloader::loadSelectedFile(const std::string& path) {
  // The name alone decides the board, not the menu entry that opened the dialog. An empty path
  // gives an empty name, which fits neither board, so the method returns with nothing changed.
  const std::string name = std::filesystem::path(path).filename().string();
  FirmwareBoard board;
  if (hexFileFitsBoard(name, FirmwareBoard::motor)) {
    board = FirmwareBoard::motor;
  } else if (hexFileFitsBoard(name, FirmwareBoard::display)) {
    board = FirmwareBoard::display;
  } else {
    return;
  }
  // The name is stored before the question, so it stays in motorHexFile or displayHexFile after a
  // No, and saveUpdateList would write it to a list.
  const bool motor = board == FirmwareBoard::motor;
  (motor ? motorHexFile : displayHexFile) = name;
  setFileName(board, name);
  if (showMessageBox(std::string("The selected file will update the ") +
                         (motor ? "Motor" : "Display") +
                         " firmware.  Are you sure you want to continue?",
                     msgbox::kYesNo, caption()) != msgbox::kYes) {
    return;
  }
  fraUpdate->show();
  const DownloadOutcome outcome = motor ? UpdateMotor() : UpdateDisplay();
  fraUpdate->hide();
  if (outcome != DownloadOutcome::loaded && outcome != DownloadOutcome::notStarted && !closed_) {
    lblWarning->setText(qt(downloadOutcomeText(outcome)));
  }
}

void frmFWloader::saveUpdateList() {
  guarded("save", [this] {
    const std::string path = saveFileDialog(
        {"Select File to Save", updateFolderPath(), "Text Files (*.txt)|*.txt", ""});
    if (!path.empty()) writeUpdateFileNames(path, *this);
  });
}

void frmFWloader::loadFromMenu(FirmwareBoard board) {
  guarded("load", [this, board] {
    const bool motor = board == FirmwareBoard::motor;
    const std::string path = openFileDialog(
        {"Select File to Open", updateFolderPath(),
         motor ? "Motor Hex Files (*.hex)|TC280*.hex" : "Display Hex Files (*.hex)|TC283*.hex",
         ""});
    loadSelectedFile(path);
    if (!closed_) checkFirmwareVersions(*this);
  });
}

void frmFWloader::closeEvent(QCloseEvent* event) {
  // A running download ends at its next wait; its sequence still takes the board out of the
  // bootloader mode.
  downloadAbort = true;
  // closed_ never goes back to false, so a window object serves one opening; both functions that
  // show it build a new one.
  closed_ = true;
  checkTimer_->setEnabled(false);
  QWidget::closeEvent(event);
}

frmFWPush::frmFWPush(QWidget* owner) : QDialog(owner) {
  setObjectName("frmFWPush");
  setWindowTitle("Firmware Load Button Push");
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel("[ LOAD ]", this);
  QFont big = picture->font();
  big.setPointSize(big.pointSize() * 3);
  big.setBold(true);
  picture->setFont(big);
  picture->setAlignment(Qt::AlignCenter);
  picture->setMinimumSize(320, 160);
  picture->setStyleSheet("border: 4px solid #444; border-radius: 24px; background: #c33;"
                         " color: white;");
  layout->addWidget(picture);
  auto* note = new QLabel(
      "(NOTE: Older models do not have this button. Press 'OK' to continue..)", this);
  note->setAlignment(Qt::AlignCenter);
  layout->addWidget(note);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignCenter);
}

frmFWSplash::frmFWSplash(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("frmFWSplash");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(qt(brandingTitle), this);
  QFont large = title->font();
  large.setPointSize(large.pointSize() * 2);
  large.setBold(true);
  title->setFont(large);
  layout->addWidget(title, 0, Qt::AlignCenter);
  layout->addWidget(new QLabel(qt("Version " + versionText), this), 0, Qt::AlignCenter);
  layout->addWidget(new QLabel("Firmware updater for the Kestrava machine boards", this), 0,
                    Qt::AlignCenter);
  centreOnScreen(*this);
}

// The frameless box has no close button, so these handlers are its way out. A plain QLabel leaves
// mouse presses unhandled, so a click on one of the texts reaches this method too.
void frmFWSplash::mousePressEvent(QMouseEvent*) { accept(); }
void frmFWSplash::keyPressEvent(QKeyEvent*) { accept(); }

void runFirmwareLoader() {
  // The mode is set before the constructor reads it, and the inner block destroys the window
  // before the mode goes back to 0.
  autoUpdateMode = 1;
  {
    frmFWloader window;
    showModal(window);
  }
  autoUpdateMode = 0;
}

void checkFirmwareUpdates() {
  autoUpdateMode = 0;
  frmFWloader window;
  showModal(window);
}

}  // namespace farnolia
