/*
 * Builds a fixed-size password prompt and runs it modally for one answer. The constructor wires OK
 * and Cancel to the dialog's accept and reject, and askPatternPassword turns that result into the
 * typed text or nullopt.
 */
#include "patterneditor/window/frm_pattern_password.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/modal.h"
#include "platform/twips_layout.h"

namespace farnolia {

frmPatternPassword::frmPatternPassword(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmPatternPassword"));
  setWindowTitle(QStringLiteral("Pattern Password"));
  setFixedSize(twipsToPixels(4200), twipsToPixels(1800));
  lblPrompt = new QLabel(QStringLiteral("This pattern is protected. Password:"), this);
  placeTwips(lblPrompt, 240, 180, 3720, 300);
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  placeTwips(txtPassword, 240, 540, 3720, 360);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  placeTwips(cmdOK, 1560, 1140, 1080, 375);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Ends at 2880 + 1080 = 3960 twips, level with the right edge of the entry at 240 + 3720.
  placeTwips(cmdCancel, 2880, 1140, 1080, 375);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<std::string> askPatternPassword() {
  frmPatternPassword window(newDialogOwner());
  // Escape also rejects the dialog and so gives nullopt, while OK on a blank entry gives an empty
  // string.
  if (showModal(window) != QDialog::Accepted) return std::nullopt;
  return window.txtPassword->text().toStdString();
}

}  // namespace farnolia
