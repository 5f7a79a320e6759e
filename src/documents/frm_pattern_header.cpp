/*
 * Collects the fields of a pattern header and leaves the result in patternHeaderText.
 * showPatternHeaderDialog presets that text to the aborted mark, and OK replaces it with what
 * buildPatternHeader makes of fields(). The window itself checks none of the entries. Callers read
 * patternHeaderText after the modal call returns.
 */
#include "documents/frm_pattern_header.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "documents/pattern_header.h"
#include "platform/modal.h"
#include "platform/twips_layout.h"

namespace farnolia {

namespace {

// Creates and names a widget in one expression, so the constructor's initialiser list can do both.
// The parent among the arguments owns the widget, so nothing here deletes it.
template <class Widget, class... Args>
Widget* named(const char* name, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)...);
  widget->setObjectName(name);
  return widget;
}

std::string textOf(const QLineEdit& box) { return box.text().toStdString(); }

}  // namespace

// fraPwControls is the parent of the password label and box, so it must be initialised before
// them. The order of the members in the class decides this, not the order of this list.
frmPatternHeader::frmPatternHeader(const std::string& copyrightPrefill, QWidget* parent)
    : QDialog(parent),
      lblPatternName(named<QLabel>("lblPatternName", "Pattern Name", this)),
      txtPatternName(named<QLineEdit>("txtPatternName", this)),
      lblArtistName(named<QLabel>("lblArtistName", "Artist Name", this)),
      txtArtistName(named<QLineEdit>("txtArtistName", this)),
      lblCopyrightInfo(named<QLabel>("lblCopyrightInfo", "Copyright Information", this)),
      txtCopyrightInformation(named<QPlainTextEdit>("txtCopyrightInformation", this)),
      chkPasswordProtection(
          named<QCheckBox>("chkPasswordProtection", "Password Protection", this)),
      fraPwControls(named<QFrame>("fraPwControls", this)),
      lblPassword(named<QLabel>("lblPassword", "Password", fraPwControls)),
      txtEditPassword(named<QLineEdit>("txtEditPassword", fraPwControls)),
      cmdOK(named<QPushButton>("cmdOK", "OK", this)),
      cmdCancel(named<QPushButton>("cmdCancel", "Cancel", this)) {
  setObjectName("frmPatternHeader");
  setWindowTitle("Pattern Header");
  setFixedSize(twipsToPixels(4635), twipsToPixels(5835));
  placeTwips(lblPatternName, 120, 120, 1335, 255);
  placeTwips(txtPatternName, 240, 360, 4215, 375);
  placeTwips(lblArtistName, 120, 840, 1455, 255);
  placeTwips(txtArtistName, 240, 1080, 4215, 375);
  placeTwips(lblCopyrightInfo, 120, 1560, 1575, 255);
  placeTwips(txtCopyrightInformation, 240, 1800, 4215, 1575);
  placeTwips(chkPasswordProtection, 240, 3600, 2295, 255);
  placeTwips(fraPwControls, 240, 3840, 4215, 1215);
  // This place and the next count from the frame's corner: the password box at 480 lies at 3840 +
  // 480 = 4320 twips in the dialog.
  placeTwips(lblPassword, 240, 240, 1695, 375);
  placeTwips(txtEditPassword, 240, 480, 3735, 375);
  placeTwips(cmdOK, 240, 5280, 1335, 375);
  placeTwips(cmdCancel, 3120, 5280, 1335, 375);
  txtCopyrightInformation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtCopyrightInformation->setPlainText(
      QString::fromStdString(copyrightPrefill).replace("\r\n", "\n"));
  fraPwControls->setFrameShape(QFrame::Box);
  txtEditPassword->setEchoMode(QLineEdit::Password);
  // setChecked does not emit clicked, so it never runs the click handler. The frame starts out
  // shown, which matches the ticked box.
  chkPasswordProtection->setChecked(true);

  setTabOrder(txtPatternName, txtArtistName);
  setTabOrder(txtArtistName, txtCopyrightInformation);
  setTabOrder(txtCopyrightInformation, txtEditPassword);
  setTabOrder(txtEditPassword, cmdCancel);
  setTabOrder(cmdCancel, cmdOK);
  setTabOrder(cmdOK, chkPasswordProtection);
  txtPatternName->setFocus();

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(chkPasswordProtection, &QCheckBox::clicked, this,
          [this] { chkPasswordProtection_Click(); });
}

// The password is copied even with protection unticked; passwordProtection carries that choice
// separately.
PatternHeaderFields frmPatternHeader::fields() const {
  PatternHeaderFields f;
  f.title = textOf(*txtPatternName);
  f.artist = textOf(*txtArtistName);
  f.copyright = txtCopyrightInformation->toPlainText().replace("\n", "\r\n").toStdString();
  f.passwordProtection = chkPasswordProtection->isChecked();
  f.password = textOf(*txtEditPassword);
  return f;
}

// The header is built before accept, so it is in place when the dialog closes.
void frmPatternHeader::cmdOK_Click() {
  patternHeaderText = buildPatternHeader(fields());
  accept();
}

void frmPatternHeader::cmdCancel_Click() {
  patternHeaderText = kHeaderAborted;
  reject();
}

// Hiding the frame keeps a typed password, which is there again when the box is ticked.
void frmPatternHeader::chkPasswordProtection_Click() {
  fraPwControls->setVisible(chkPasswordProtection->isChecked());
}

void showPatternHeaderDialog(const std::string& copyrightPrefill) {
  frmPatternHeader window(copyrightPrefill);
  // Anything but OK, the close box included, is Cancel.
  patternHeaderText = kHeaderAborted;
  showModal(window);
}

}  // namespace farnolia
