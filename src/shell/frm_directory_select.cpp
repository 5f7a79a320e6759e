/*
 * Walks the folder tree one level per activation and hands the outcome over in oldInstallFolder, a
 * variable outside the window class. Each move goes through setDirectoryPath, which stores path_,
 * refills the folder list and then refreshes the label and the file list, so all three views agree
 * with path_. The constructor creates the widgets before its first move, because that method
 * writes to them.
 */
#include "shell/frm_directory_select.h"

#include "platform/twips_layout.h"
#include "shell/branding.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace farnolia {

namespace fs = std::filesystem;

namespace {

const char* const kParentEntry = "..";

// The names of the folder's sub-folders or files, sorted; empty when it cannot be read.
std::vector<std::string> entriesOf(const fs::path& folder, bool foldersWanted) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overloads keep an unreadable folder from throwing: a failed open or step ends
  // the loop, and the names gathered so far are kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    // A failed type query answers false, so an entry whose type cannot be read is listed with the
    // files, as is anything else that is not a folder.
    if (it->is_directory(typeError) == foldersWanted) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

frmDirectorySelect::frmDirectorySelect(QWidget* parent) : QWidget(parent) {
  setObjectName("frmDirectorySelect");
  setWindowTitle("File Transfer Directory Selection");
  setAttribute(Qt::WA_DeleteOnClose, false);

  dirDirSel = new QListWidget(this);
  dirDirSel->setObjectName("dirDirSel");
  filFileSelect = new QListWidget(this);
  filFileSelect->setObjectName("filFileSelect");
  filFileSelect->setSelectionMode(QAbstractItemView::NoSelection);
  lblDirPath = new QLabel(this);
  lblDirPath->setObjectName("lblDirPath");
  lblDirPath->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  lblInstr = new QLabel(
      "Select the Directory above, that holds your Original Farnolia files. (The Files to the "
      "right are for information only)",
      this);
  lblInstr->setObjectName("lblInstr");
  lblInstr->setWordWrap(true);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QGridLayout(this);
  layout->addWidget(dirDirSel, 0, 0);
  layout->addWidget(filFileSelect, 0, 1);
  layout->addWidget(lblDirPath, 1, 0, 1, 2);
  layout->addWidget(lblInstr, 2, 0, 1, 2);
  layout->addLayout(buttons, 3, 0, 1, 2);
  resize(560, 400);

  connect(dirDirSel, &QListWidget::itemActivated, this, &frmDirectorySelect::openListedFolder);
  connect(btnOK, &QPushButton::clicked, this, &frmDirectorySelect::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &frmDirectorySelect::btnCancelClick);

  centreOnScreen(*this);

  setDirectoryPath(startFolder());
  oldInstallFolder = path_;
}

std::string frmDirectorySelect::startFolder() { return QDir::homePath().toStdString(); }

void frmDirectorySelect::setDirectoryPath(const std::string& path) {
  path_ = path;
  dirDirSel->clear();
  // A root such as "/" has no relative part and so gets no parent entry; "/data" has one.
  if (fs::path(path).has_relative_path()) dirDirSel->addItem(kParentEntry);
  for (const auto& name : entriesOf(path, true)) dirDirSel->addItem(QString::fromStdString(name));
  dirDirSelChange();
}

void frmDirectorySelect::dirDirSelChange() {
  lblDirPath->setText(QString::fromStdString(path_));
  filFileSelect->clear();
  for (const auto& name : entriesOf(path_, false)) {
    filFileSelect->addItem(QString::fromStdString(name));
  }
}

void frmDirectorySelect::openListedFolder(QListWidgetItem* item) {
  if (item == nullptr) return;
  const fs::path current(path_);
  const std::string name = item->text().toStdString();
  if (name == kParentEntry) {
    // A path ending in a separator has no filename, and its first parent_path only drops the
    // separator: "/data/old/" gives "/data/old", then "/data". Without the second step the user
    // would stay in the same folder.
    fs::path parent = current.has_filename() ? current.parent_path()
                                             : current.parent_path().parent_path();
    setDirectoryPath(parent.string());
  } else {
    setDirectoryPath((current / name).string());
  }
}

// Takes the opened folder, which the label shows, and not a row that is merely highlighted in the
// list.
void frmDirectorySelect::btnOKClick() {
  oldInstallFolder = lblDirPath->text().toStdString();
  close();
}

void frmDirectorySelect::btnCancelClick() {
  oldInstallFolder = "CANCEL";
  close();
}

}  // namespace farnolia
