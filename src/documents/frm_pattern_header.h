#pragma once

// The Pattern Header dialog: pattern name, artist name, copyright information and the password
// of a pattern saved with a header. OK leaves the built header in patternHeaderText; Cancel and
// the close box leave "ABORTED".

#include <QDialog>

#include <string>

#include "documents/pattern_header.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace farnolia {

class frmPatternHeader : public QDialog {
  Q_OBJECT

 public:
  explicit frmPatternHeader(const std::string& copyrightPrefill, QWidget* parent = nullptr);

  QLabel* lblPatternName;
  QLineEdit* txtPatternName;
  QLabel* lblArtistName;
  QLineEdit* txtArtistName;
  QLabel* lblCopyrightInfo;
  QPlainTextEdit* txtCopyrightInformation;
  QCheckBox* chkPasswordProtection;
  QFrame* fraPwControls;
  QLabel* lblPassword;
  QLineEdit* txtEditPassword;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  PatternHeaderFields fields() const;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();
  void chkPasswordProtection_Click();
};

}  // namespace farnolia
