#pragma once

// The folder window of the old-installation transfer: the user walks to the folder of the
// earlier installation; the files of the folder shown are listed for information only.
// OK leaves the folder in oldInstallFolder, Cancel leaves "CANCEL" there.

#include <QWidget>

#include <string>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace farnolia {

class frmDirectorySelect : public QWidget {
  Q_OBJECT

 public:
  explicit frmDirectorySelect(QWidget* parent = nullptr);

  // The folder the window starts in.
  static std::string startFolder();

  // The folder list's path; setting it updates the path label and the file list.
  std::string directoryPath() const { return path_; }
  void setDirectoryPath(const std::string& path);

  QListWidget* dirDirSel;
  QListWidget* filFileSelect;
  QLabel* lblDirPath;
  QLabel* lblInstr;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void dirDirSelChange();
  void openListedFolder(QListWidgetItem* item);
  void btnOKClick();
  void btnCancelClick();

  std::string path_;
};

}  // namespace farnolia
