#pragma once

// The small modal window that asks for the password of a protected pattern: a masked entry with
// OK and Cancel.

#include <optional>
#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QLabel;

namespace farnolia {

class frmPatternPassword : public QDialog {
  Q_OBJECT

 public:
  explicit frmPatternPassword(QWidget* owner = nullptr);

  QLabel* lblPrompt;
  QLineEdit* txtPassword;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
};

// Shows the window modally; the typed password, or nullopt when the user cancelled.
std::optional<std::string> askPatternPassword();

}  // namespace farnolia
