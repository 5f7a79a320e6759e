#pragma once

// The number-entry window that askNumber shows: the name of the field it is for, the limits of
// numberEntryRequest above a text box preset to its default; OK (or Enter) stores an acceptable
// number and closes, Cancel (or Escape) closes and stores nothing.

#include <functional>
#include <string>

#include <QDialog>

class QEvent;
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

// Whether an event on a number field asks for its number: a mouse press, or a key press other
// than one that moves between controls or leaves the window (Escape, Tab, the modifier keys), so
// that the keyboard alone can still get out of a dialog.
bool asksForNumber(const QEvent& event);

// Makes a text box take its number through the number entry: a press that asksForNumber runs
// `ask` (which asks and shows the number taken) instead of reaching the box.
void askNumberOnPress(QLineEdit* box, std::function<void()> ask);

}  // namespace farnolia
