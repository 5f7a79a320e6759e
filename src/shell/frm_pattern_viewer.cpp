/*
 * Lets the user walk through drives and folders to a pattern file, read it for the quilt, or
 * delete it. Drive and folder choices both end in setFolderPath, which stores folder_ and refills
 * the two lists from it; file paths are then built as folder_ plus the name in the list. The
 * pattern itself is not kept here: selectedPatternPath, quiltWindow and theQuilt are shared with
 * the quilt code, and the preview is a copy of the quilt window's picture.
 */
#include "shell/frm_pattern_viewer.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "documents/work_folders.h"
#include "pattern/helpers.h"
#include "pattern/segment_store.h"
#include "platform/dialogs.h"
#include "platform/picture_box.h"
#include "quilt/block_grid.h"
#include "quilt/pattern_points.h"
#include "quilt/quilt.h"
#include "quilt/quilt_redraw.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "quiltedit/quick_pantograph.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace fs = std::filesystem;

namespace {

const char* const kParentEntry = "..";

bool isPatternFile(const fs::path& path) {
  // The extension is lowered before comparing, so STAR.TPF counts too. The lambda takes unsigned
  // char because std::tolower is undefined for negative char values.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tpf" || extension == ".tpx";
}

// The sorted names of the folder's sub-folders, or of its pattern files; empty when the
// folder cannot be read.
std::vector<std::string> entriesOf(const fs::path& folder, bool foldersWanted) {
  std::vector<std::string> names;
  std::error_code error;
  // The error-code overloads report a failure instead of throwing. One that comes part-way ends
  // the loop, and the names found until then are kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    const bool isFolder = it->is_directory(typeError);
    if (foldersWanted ? isFolder : !isFolder && isPatternFile(it->path())) {
      names.push_back(it->path().filename().string());
    }
  }
  // Plain string order puts capitals first: "Zigzag" comes before "apple".
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a control event; a failure is shown instead of leaving the event.
template <typename Event>
void guarded(Event event) {
  // An exception must not travel out of a slot into Qt's event loop, so the connections in the
  // constructor run their handlers through here. Types not derived from std::exception still pass.
  try {
    event();
  } catch (const std::exception& failure) {
    showMessageBox(failure.what(), msgbox::kExclamation, "Read Pattern");
  }
}

}  // namespace

frmPatternViewer::frmPatternViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("frmPatternViewer");
  setWindowTitle("Read Pattern");

  drvDrive = new QComboBox(this);
  drvDrive->setObjectName("drvDrive");
  for (const QFileInfo& drive : QDir::drives()) drvDrive->addItem(drive.absoluteFilePath());
  dirFolder = new QListWidget(this);
  dirFolder->setObjectName("dirFolder");
  filPattern = new QListWidget(this);
  filPattern->setObjectName("filPattern");
  picPreview = new PictureBox(this);
  picPreview->setObjectName("picPreview");
  picPreview->setMinimumSize(240, 240);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setToolTip("Loads selected pattern");
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setObjectName("btnDelete");
  btnDelete->setToolTip("CAUTION! Deletes selected pattern");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QGridLayout(this);
  layout->addWidget(drvDrive, 0, 0);
  layout->addWidget(dirFolder, 1, 0);
  layout->addWidget(filPattern, 2, 0);
  layout->addWidget(picPreview, 0, 1, 3, 1);
  layout->addLayout(buttons, 3, 0, 1, 2);

  // activated comes from a user's choice, not from setCurrentIndex, so preselecting a drive below
  // does not move the folder. It also comes when the same drive is chosen again, which leads back
  // to that drive's root.
  connect(drvDrive, &QComboBox::activated, this, [this] { guarded([this] { drvDriveChange(); }); });
  connect(dirFolder, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { guarded([this, item] { dirFolderChange(item); }); });
  connect(filPattern, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { guarded([this, item] { filPatternClick(item); }); });
  connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
  connect(btnDelete, &QPushButton::clicked, this,
          [this] { guarded([this] { btnDeleteClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this,
          [this] { guarded([this] { btnCancelClick(); }); });

  const std::string patterns = workFolderPath("Patterns");
  const QString root = QDir(QString::fromStdString(patterns)).rootPath();
  // findText answers -1 when the text is not in the list; the first drive is then taken.
  drvDrive->setCurrentIndex(std::max(0, drvDrive->findText(root)));
  setFolderPath(patterns);
}

void frmPatternViewer::setFolderPath(const std::string& folder) {
  folder_ = addBackslash(folder);
  dirFolder->clear();
  // For a path that ends in a separator, parent_path only drops that separator: /quilts/ gives
  // /quilts, which has a relative part and gets a ".." entry. A bare root stays a root, has no
  // relative part, and so offers no way up.
  if (fs::path(folder_).parent_path().has_relative_path()) dirFolder->addItem(kParentEntry);
  for (const auto& name : entriesOf(nativePath(folder_), true)) {
    dirFolder->addItem(QString::fromStdString(name));
  }
  refreshFiles();
}

void frmPatternViewer::refreshFiles() {
  filPattern->clear();
  for (const auto& name : entriesOf(nativePath(folder_), false)) {
    filPattern->addItem(QString::fromStdString(name));
  }
}

void frmPatternViewer::drvDriveChange() {
  if (drvDrive->currentIndex() >= 0) setFolderPath(drvDrive->currentText().toStdString());
}

void frmPatternViewer::dirFolderChange(QListWidgetItem* item) {
  if (item == nullptr) return;
  // The name is copied first because setFolderPath clears the list, which destroys the item.
  const std::string name = item->text().toStdString();
  const fs::path current = fs::path(folder_).parent_path();  // without the trailing separator
  // From /quilts/stars/, current is /quilts/stars: ".." leads to /quilts and "blue" to
  // /quilts/stars/blue.
  setFolderPath(name == kParentEntry ? current.parent_path().string()
                                     : (current / name).string());
}

void frmPatternViewer::filPatternClick(QListWidgetItem* item) {
  if (item == nullptr) return;
  // Set before the read, so if the read throws, this path already names the new file while the
  // preview still shows the old picture.
  selectedPatternPath = folder_ + item->text().toStdString();
  readPatternForQuilt(selectedPatternPath);
  copyQuiltPreview();
}

void frmPatternViewer::copyQuiltPreview() {
  picPreview->picture().setImage(quiltWindow.picPattern.picture().image());
  picPreview->refresh();
}

void frmPatternViewer::btnOKClick() {
  // The window closes before the fill starts; an exception from the fill is still shown by
  // guarded.
  close();
  autoFillQuilt();
}

void frmPatternViewer::btnDeleteClick() {
  // Works on the list's current item, not on selectedPatternPath; without one nothing is asked.
  const QListWidgetItem* item = filPattern->currentItem();
  if (item == nullptr) return;
  const std::string name = item->text().toStdString();
  if (askUser("Delete Pattern", "Do you want to delete " + name + "?", "Yes", "No", "") == "yes") {
    deletePattern(folder_ + name);
  }
}

void frmPatternViewer::deletePattern(const std::string& path) {
  std::error_code error;
  // fs::remove answers false without an error when the file does not exist, so both results are
  // tested. On failure the lists, the preview and the quilt stay untouched.
  if (!fs::remove(nativePath(path), error) || error) {
    askUser("Delete Pattern", "The pattern file " + fileNameOf(path) + " could not be deleted.",
            "", "OK", "");
    return;
  }
  refreshFiles();
  picPreview->picture().Cls();
  picPreview->refresh();
  clearPreview();
  selectedPatternPath.clear();
  patternSelectionCell().Pattern.clear();
  loadedPatternPath.clear();
  adjustSegmentCount(0);
  for (int column = 0; column < theQuilt.Columns; ++column) {
    for (int row = 0; row < theQuilt.Rows; ++row) {
      Block& block = blockGrid(column, row);
      // An exact text comparison: a block loses its pattern only when it holds the path spelled
      // just as btnDeleteClick built it, folder_ plus file name.
      if (block.Pattern == path) block.Pattern.clear();
    }
  }
  // Comes last, after the blocks have dropped the pattern, so that the quilt is drawn without it.
  redrawQuilt();
}

void frmPatternViewer::btnCancelClick() { close(); }

}  // namespace farnolia
