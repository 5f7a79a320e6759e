#pragma once

// The number-entry window that askNumber shows: the name of the field it is for, the limits of
// numberEntryRequest above a text box preset to its default; OK (or Enter) stores an acceptable
// number and closes, Cancel (or Escape) closes and stores nothing.

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace farnolia {

// Reads the text, which must be wholly one number, and checks it against numberEntryRequest's
// limits. An unacceptable entry is explained in an "Invalid Entry" message and answers false.
bool validateNumberEntry(const std::string& text);

class frmNumberEntry : public QDialog {
  Q_OBJECT

 public:
  frmNumberEntry();

  QLabel* lblField;  // the field the number is for; hidden when the request names none
  QLabel* lblMax;
  QLabel* lblMin;
  QLineEdit* txtNumber;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void btnOK_Click();
};

// Makes askNumber show frmNumberEntry.
void installNumberEntryWindow();

}  // namespace farnolia
