/*
 * Shows the program version and, when motion control is on, the details of the motor and display
 * boards. The boards are reached through a query installed with setAboutBoardQuery, which must
 * happen before the window is built to have an effect on it. The constructor creates the labels,
 * runs the query once and fills them in; without an answer they keep their first texts.
 */
#include "shell/frm_about.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/modal.h"
#include "platform/twips_layout.h"
#include "shell/branding.h"
#include "shell/usb_driver_check.h"

namespace farnolia {

namespace {

// Holds the one installed query; as a local static it is created at first use, whichever function
// asks first.
AboutBoardQuery& installedQuery() {
  static AboutBoardQuery query;
  return query;
}

// Tests the switch and the presence of a query before calling it, so no board is asked while
// motion control is off.
std::optional<AboutBoardTexts> askBoards() {
  if (!motionControlEnabled() || !installedQuery()) return std::nullopt;
  return installedQuery()();
}

}  // namespace

void setAboutBoardQuery(AboutBoardQuery query) { installedQuery() = std::move(query); }

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName("frmAbout");
  setWindowTitle("About Farnolia TM");
  setMinimumWidth(titleBarWidth(windowTitle()));
  auto* layout = new QVBoxLayout(this);
  // Labels appear in the order of these calls, and the window owns them as their parent.
  auto addLabel = [this, layout](const char* text) {
    auto* label = new QLabel(text, this);
    layout->addWidget(label);
    return label;
  };
  VersionNameLabel = addLabel("Farnolia");
  QFont large = VersionNameLabel->font();
  large.setPointSize(20);
  large.setBold(true);
  VersionNameLabel->setFont(large);
  VersionLabel = addLabel("");
  lblModel = addLabel("");
  lblDate = addLabel("");
  lblSN = addLabel("");
  lblMotorPort = addLabel("");
  lblDispModel = addLabel("Display Model");
  lblDispDate = addLabel("Firmware Date");
  lblDispSN = addLabel("Serial number");
  lblDisplayPort = addLabel("");
  lblBLmodel = addLabel("BootLoader: ");
  lblBLdate = addLabel("BootLoader Date");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("OK", this);
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  // Has to follow the creation of the labels, as showBoards writes into them.
  if (const auto boards = askBoards()) showBoards(*boards);
  // versionText must have been read by readBrandingAndVersion by now; the label is not updated
  // later.
  VersionLabel->setText(QString::fromStdString("Version " + versionText));
  VersionNameLabel->setText("Farnolia");
}

void frmAbout::showBoards(const AboutBoardTexts& boards) {
  const auto show = [](QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
  };
  // Model and version are joined without a space: "12" and "B" show as "12B".
  show(lblModel, "Motor Model #: " + boards.motorModel + boards.motorVersion);
  show(lblDate, "Firmware Date: " + boards.motorDate + " " + boards.motorTime);
  show(lblSN, "Serial Number: " + boards.motorSerial);
  show(lblMotorPort, "Motor Port: " + boards.motorComPort);
  show(lblDispModel, "Diplay Model #: " + boards.displayModel + boards.displayVersion);
  show(lblDispDate, "Firmware Date: " + boards.displayDate);
  show(lblDispSN, "Serial Number: " + boards.displaySerial);
  show(lblDisplayPort, "Display Port: " + boards.displayComPort);
  show(lblBLmodel, "BootLoader: " + boards.loaderModel + boards.loaderVersion);
  show(lblBLdate, "BootLoader Date: " + boards.loaderDate + " " + boards.loaderTime);
}

// Builds a new window for each call, so the boards are asked again every time.
void showAboutBox(QWidget* owner) {
  frmAbout window(owner);
  showModal(window);
}

}  // namespace farnolia
