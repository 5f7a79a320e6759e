#pragma once

// The about box: product name, version and, when both machine boards are open, what the boards
// report about themselves.

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

namespace farnolia {

// What the two boards and their firmware files tell about themselves.
struct AboutBoardTexts {
  std::string motorModel, motorVersion, motorDate, motorTime, motorSerial, motorComPort;
  std::string displayModel, displayVersion, displayDate, displaySerial, displayComPort;
  std::string loaderModel, loaderVersion, loaderDate, loaderTime;
};

// Asks the motor board for its version, date and serial number and answers the texts of both
// boards; nullopt unless both boards are open. The machine link installs it; without one the
// about box shows no board data.
using AboutBoardQuery = std::function<std::optional<AboutBoardTexts>()>;
void setAboutBoardQuery(AboutBoardQuery query);

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* owner = nullptr);

  QLabel* VersionNameLabel;
  QLabel* VersionLabel;
  QLabel* lblModel;
  QLabel* lblDate;
  QLabel* lblSN;
  QLabel* lblMotorPort;
  QLabel* lblDispModel;
  QLabel* lblDispDate;
  QLabel* lblDispSN;
  QLabel* lblDisplayPort;
  QLabel* lblBLmodel;
  QLabel* lblBLdate;
  QPushButton* btnOK;

 private:
  void showBoards(const AboutBoardTexts& boards);
};

// Shows the about box modally, centred on the owner when one is given.
void showAboutBox(QWidget* owner = nullptr);

}  // namespace farnolia
