#pragma once

// The number-entry window that askNumber shows: the limits of numberEntryRequest above a text
// box preset to its default; OK (or Enter) stores an acceptable number and closes, Cancel closes
// and stores nothing.

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace farnolia {

// Reads the number the text begins with and checks it against numberEntryRequest's limits. An
// unacceptable entry is explained in an "Invalid Entry" message and answers false.
bool validateNumberEntry(const std::string& text);

class frmNumberEntry : public QDialog {
  Q_OBJECT

 public:
  frmNumberEntry();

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
