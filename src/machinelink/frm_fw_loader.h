#pragma once

// The firmware updater: checks both boards against the update files in supt/Updates and loads
// new firmware through their bootloaders. Automatic after start-up (offers what is due, reports
// in one line and closes) or manual from Help > Check for Updates (stays open; File > Load
// loads any hex file). frmFWPush asks the user to press the motor board's load button;
// frmFWSplash is the updater's about box.

#include <QDialog>
#include <QWidget>

#include <memory>

#include "machinelink/firmware_update.h"

class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QCloseEvent;

namespace farnolia {

class Timer;

// 1 while runFirmwareLoader shows the window.
extern int autoUpdateMode;

class frmFWloader : public QWidget, public FirmwareLoaderView {
  Q_OBJECT

 public:
  explicit frmFWloader(QWidget* parent = nullptr);
  ~frmFWloader() override;

  // The update sequences: the motor board's with its bootloader switched on around the download.
  DownloadOutcome UpdateMotor();
  DownloadOutcome UpdateDisplay();
  // The check and the offer (the first tick after loading).
  void runCheck();
  // A hex file chosen by hand: asks and loads it into the board its name belongs to.
  void loadSelectedFile(const std::string& path);
  // Asks for a file name and saves the two chosen hex file names there as an update list.
  void saveUpdateList();

  // FirmwareLoaderView
  std::string caption() const override;
  void setStatus(const std::string& text) override;
  void setLineProgress(std::int32_t remaining, std::int32_t total) override;
  void showUpdateLabel(std::optional<FirmwareBoard> board) override;
  void setExitEnabled(bool enabled) override;
  void showPushButtonPicture() override;
  void setBoardState(FirmwareBoard board, BoardFirmwareState state) override;
  void setBoardModel(FirmwareBoard board, const std::string& text) override;
  void setBoardDate(FirmwareBoard board, const std::string& text) override;
  void setFileDate(FirmwareBoard board, const std::string& text) override;
  void setFileName(FirmwareBoard board, const std::string& text) override;

  QGroupBox* fraUpdate;
  QLabel* lblStatus;
  QLabel* lblLineCount;
  QProgressBar* ProgressBar1;
  QLabel* lblMotorUpdate;
  QLabel* lblDisplayUpdate;
  QGroupBox* fraDates;
  QLabel* Label16;
  QLabel* lblModel;
  QLabel* lblMotorDate;
  QLabel* lblFileDate;
  QLabel* lblMotorFilename;
  QLabel* Label6;
  QLabel* lblDispModel;
  QLabel* lblDispDate;
  QLabel* lblDispFileDate;
  QLabel* lblDisplayFilename;
  QPushButton* Command3;
  QLabel* lblWarning;
  QLabel* lblPanels[3];
  QMenu* FileMenu;
  QMenu* InfoMenu;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void loadFromMenu(FirmwareBoard board);
  void finishAutomatic(const std::string& warning);
  QLabel* label(FirmwareBoard board, QLabel* motor, QLabel* display) const {
    return board == FirmwareBoard::motor ? motor : display;
  }

  std::unique_ptr<Timer> checkTimer_;
  bool closed_ = false;
};

// "Firmware Load Button Push": the picture of the motor board's load button and OK.
class frmFWPush : public QDialog {
  Q_OBJECT
 public:
  explicit frmFWPush(QWidget* owner = nullptr);
};

// The updater's about box; a click or a key closes it.
class frmFWSplash : public QDialog {
  Q_OBJECT
 public:
  explicit frmFWSplash(QWidget* owner = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Automatic mode after start-up; manual mode from the machine window's Check for Updates.
void runFirmwareLoader();
void checkFirmwareUpdates();

}  // namespace farnolia
