#include "documents/frm_add_copyright.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "documents/copyright_notes.h"
#include "platform/modal.h"
#include "platform/twips_layout.h"

namespace farnolia {

namespace {

QPlainTextEdit* noteBox(QWidget* parent, const char* name) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(name);
  box->setFont(QFont("Courier New", 10));
  // Without wrapping, each line on screen is one line of the notes.
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return box;
}

// The boxes hold CR LF line ends in the model and plain line breaks on screen.
QString shown(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n");
}

// The reverse of shown: the box gives plain line feeds, while the notes are joined with CR LF.
std::string entered(const QPlainTextEdit& box) {
  return box.toPlainText().replace("\n", "\r\n").toStdString();
}

}  // namespace

frmAddCopyright::frmAddCopyright(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel("Existing Copyrights (cannot be edited)", this)),
      txtNewPatternCopyright(noteBox(this, "txtNewPatternCopyright")),
      txtCopyrightInfo(noteBox(this, "txtCopyrightInfo")),
      lblMessage(new QLabel(this)),
      cmdOK(new QPushButton("OK", this)),
      cmdCancel(new QPushButton("Cancel", this)) {
  setObjectName("frmAddCopyright");
  Label1->setObjectName("Label1");
  lblMessage->setObjectName("lblMessage");
  cmdOK->setObjectName("cmdOK");
  cmdCancel->setObjectName("cmdCancel");
  setFixedSize(twipsToPixels(7290), twipsToPixels(7800));
  Label1->setAlignment(Qt::AlignCenter);
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setWordWrap(true);
  txtNewPatternCopyright->setReadOnly(true);
  txtNewPatternCopyright->setStyleSheet("background-color: rgb(224, 224, 224);");

  const CopyrightDialogState& d = copyrightDialog;
  setWindowTitle(QString::fromStdString(d.Caption));
  placeTwips(Label1, 120, 240, 6975, 255);
  placeTwips(txtNewPatternCopyright, 0, 480, 7215, 3135);
  // Only this box takes its place from the state. By default it ends at 3720 + 2175 = 5895 twips,
  // above the message at 6120.
  placeTwips(txtCopyrightInfo, 0, d.infoTop, 7215, d.infoHeight);
  placeTwips(lblMessage, 240, 6120, 6615, 975);
  placeTwips(cmdOK, 2160, 7320, 1455, 375);
  placeTwips(cmdCancel, 3720, 7320, 1455, 375);
  txtNewPatternCopyright->setPlainText(shown(d.txtNewPatternCopyright));
  txtCopyrightInfo->setPlainText(shown(d.txtCopyrightInfo));
  // Another infoTop or infoHeight can make the box overlap its neighbours; raised, it is drawn on
  // top of them.
  txtCopyrightInfo->raise();
  lblMessage->setText(QString::fromStdString(d.lblMessage));
  cmdCancel->setVisible(d.cancelVisible);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  // Cancel and the close box leave the result at "cancel".
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// A refused text leaves the dialog open for correction. An exception closes it through reject,
// since Qt does not support exceptions that escape a slot.
void frmAddCopyright::cmdOK_Click() {
  try {
    if (copyrightDialogOk(entered(*txtCopyrightInfo))) accept();
  } catch (const std::exception&) {
    reject();
  }
}

// Each call builds a new window, so its widgets keep nothing from the last showing.
void installCopyrightDialog() {
  showCopyrightDialog = [] {
    frmAddCopyright window;
    showModal(window);
  };
}

}  // namespace farnolia
