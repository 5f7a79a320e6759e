#pragma once

// The copyright dialog: the notes as they stood (read only) above an entry box for new text, or
// the notes alone in the display modes. It shows copyrightDialog and hands OK to
// copyrightDialogOk.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace farnolia {

class frmAddCopyright : public QDialog {
  Q_OBJECT

 public:
  explicit frmAddCopyright(QWidget* parent = nullptr);

  QLabel* Label1;
  QPlainTextEdit* txtNewPatternCopyright;
  QPlainTextEdit* txtCopyrightInfo;
  QLabel* lblMessage;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 private:
  void cmdOK_Click();
};

// Makes showCopyrightDialog show frmAddCopyright modally.
void installCopyrightDialog();

}  // namespace farnolia
