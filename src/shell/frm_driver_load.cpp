/*
 * Guides the user through one installer run: instructions on show, Load Drivers, then Finish. The
 * two buttons form a one-way sequence, since btnLoad_Click turns off its own button at once and
 * turns on Finish at the end, and nothing here turns Load Drivers on again. closeEvent guards the
 * way out with finishing_, which btnEnd_Click sets just before closing.
 */
#include "shell/frm_driver_load.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/twips_layout.h"
#include "shell/file_helpers.h"
#include "shell/usb_driver_check.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace farnolia {

namespace {

constexpr std::int64_t pauseAfterInstallMs = 700;

std::string instructionsPath() {
  return addBackslash(programFolder().string()) + "supt/ftdi/usbLoadInstructions.txt";
}

QString instructionsText() {
  std::string text;
  // A file that cannot be read does not keep the window from opening: a FileError is answered with
  // a built-in text that still names the button to press.
  try {
    text = readTextFile(instructionsPath());
  } catch (const FileError&) {
    text = "The installation instructions (supt/ftdi/usbLoadInstructions.txt) are missing.\r\n"
           "Press Load Drivers to give this program access to the machine's USB boards.\r\n";
  }
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

frmDriverLoad::frmDriverLoad(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      txtInstructions(new QPlainTextEdit(this)),
      btnLoad(new QPushButton(QStringLiteral("Load Drivers"), this)),
      btnEnd(new QPushButton(QStringLiteral("Finish"), this)) {
  setObjectName(QStringLiteral("frmDriverLoad"));
  setWindowTitle(QStringLiteral("Driver Load"));
  txtInstructions->setObjectName(QStringLiteral("txtInstructions"));
  btnLoad->setObjectName(QStringLiteral("btnLoad"));
  btnEnd->setObjectName(QStringLiteral("btnEnd"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLoad);
  buttons->addStretch(1);
  buttons->addWidget(btnEnd);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtInstructions, 1);
  layout->addLayout(buttons);
  resize(480, 360);
  centreOnScreen(*this);

  btnEnd->setEnabled(false);
  txtInstructions->setPlainText(instructionsText());

  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoad_Click(); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEnd_Click(); });
}

// A failed installation is reported but still leads to Finish; otherwise the user would be stuck,
// as the close box is refused and Load Drivers stays disabled.
void frmDriverLoad::btnLoad_Click() {
  btnLoad->setEnabled(false);
  std::string message;
  if (!installUsbDriver(&message)) {
    showMessageBox("The USB access for the machine could not be installed:\n" + message,
                   msgbox::kExclamation, "Driver Load");
  }
  pauseWithEvents(pauseAfterInstallMs);
  btnEnd->setEnabled(true);
}

void frmDriverLoad::btnEnd_Click() {
  // Set before close(), because close() runs closeEvent before it returns.
  finishing_ = true;
  close();
}

// spontaneous() is true for close requests from the window system and false for a close() called
// by the program.
void frmDriverLoad::closeEvent(QCloseEvent* event) {
  // The close box is refused: the way out is Load Drivers, then Finish. Closing for any other
  // reason (the program ending) goes ahead.
  if (event->spontaneous() && !finishing_) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace farnolia
