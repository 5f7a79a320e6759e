#pragma once

// The screen maker: the developer's editor of the display board's screen files. One screen of
// the resources folder at a time, in boxes laid out like the board's screen (eight keys with
// their label, target screen and action, enable and invert flags, title, footer, twelve middle
// lines or a picture, the back light); Save gives the screen its handle, Code All and Code
// Single show the key-dispatch text written from the files. Closing the window loads the screen
// table again, so the display board shows the edited screens from then on.

#include <array>
#include <filesystem>
#include <string>

#include <QWidget>

#include "frontpanel/screen_maker_files.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace farnolia {

// The back-light colour a back-light word previews (Windows RGB: red in the low byte).
std::int32_t backLightPreviewColor(const std::string& word);

class frmKTWizMaker : public QWidget {
  Q_OBJECT

 public:
  frmKTWizMaker();

  QComboBox* cmbKtMode;
  QListWidget* screenFiles;
  std::array<QPushButton*, 4> optScreens;  // Text 1, Text 2, Bitmap, Text 3
  QComboBox* Combo1;                       // back light
  QLineEdit* txtScreenName;
  QLabel* lblHandle;
  // txtK[n - 1] are the Text, Screen and Proc boxes of key n.
  std::array<std::array<QLineEdit*, 3>, 8> txtK;
  std::array<QPushButton*, 8> btnAction;
  std::array<QCheckBox*, 8> chkEn;
  std::array<QCheckBox*, 8> chkInv;
  std::array<QLineEdit*, 12> txtMiddle;
  QLineEdit* txtHeader;
  QLineEdit* txtFooter;
  QLineEdit* txtBitMapFile;
  QPushButton* btnReadBitmap;
  QLabel* picBitMap;
  QPlainTextEdit* txtCode;
  QPushButton* cmdClearAll;
  QPushButton* btnSave;
  QPushButton* btnRead;
  QPushButton* cmdMakeCode;
  QPushButton* btnMakeCodeSingle;

  // The boxes as a screen, and a screen put into the boxes (with its layout and previews).
  ScreenForm form() const;
  void showForm(const ScreenForm& form);
  // The folder the mode box chooses (empty for a mode without one).
  std::filesystem::path resources() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void makeKeyBoxes();
  void makeScreenBoxes();
  void makeCommandBoxes();
  void connectEvents();

  void showLayout(ScreenMode mode);
  void previewBackColor();
  void previewBitmap(const std::string& name);
  void refreshFileList();
  void readScreen(const std::string& typedName);

  void cmbKtMode_Click();
  void screenFiles_Click();
  void optScreens_Click(int index);
  void btnAction_Click(int index);
  void cmdClearAll_Click();
  void btnRead_Click();
  void btnReadBitmap_Click();
  void btnSave_Click();
  void toggleCodeView(const std::string& filter);

  ScreenMode mode_ = ScreenMode::text1;
  std::string savedScreenName;
};

// Opens the screen maker modally on the resources folder (the developer's --screen-maker).
void showScreenMaker();

}  // namespace farnolia
