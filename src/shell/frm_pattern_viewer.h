#pragma once

// "Read Pattern": a pattern browser with a drive list, a folder list and a file list. A click on
// a pattern file reads it for the quilt and shows its preview; OK closes the window and fills
// the quilt when Auto Fill is ticked; Delete removes the chosen pattern file after asking, and
// with it every use of that pattern in the quilt; Cancel closes the window.

#include <QWidget>

#include <string>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace farnolia {

class PictureBox;

class frmPatternViewer : public QWidget {
  Q_OBJECT

 public:
  explicit frmPatternViewer(QWidget* parent = nullptr);

  // The folder the folder and file lists show; setting it refreshes both.
  const std::string& folderPath() const { return folder_; }
  void setFolderPath(const std::string& folder);

  QComboBox* drvDrive;
  QListWidget* dirFolder;
  QListWidget* filPattern;
  PictureBox* picPreview;
  QPushButton* btnOK;
  QPushButton* btnDelete;
  QPushButton* btnCancel;

  // The control events, also for tests.
  void drvDriveChange();
  void dirFolderChange(QListWidgetItem* item);
  void filPatternClick(QListWidgetItem* item);
  void btnOKClick();
  void btnDeleteClick();
  void btnCancelClick();

 private:
  void refreshFiles();
  void deletePattern(const std::string& path);
  void copyQuiltPreview();

  std::string folder_;
};

}  // namespace farnolia
