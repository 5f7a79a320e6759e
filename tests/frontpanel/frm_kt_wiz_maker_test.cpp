// The screen maker window offscreen, on a copy of the shipped screen files: layouts by mode,
// colour preview, reading by list and key buttons, save, the code view, and the screen table
// loaded again when it closes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "frontpanel/frm_kt_wiz_maker.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/screen_files.h"
#include "platform/program_folder.h"
#include "platform/twips_layout.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Call this before building a window, which reads the same folder. The old copy is deleted first,
// so files edited or added by an earlier test don't linger, and the parent is created because
// fs::copy makes only the last folder of the target path.
fs::path resourcesCopy() {
  const fs::path resources = programFolder() / "supt" / "Resources";
  fs::remove_all(resources);
  fs::create_directories(resources.parent_path());
  fs::copy(installedProgramTemplate() / "supt" / "Resources", resources,
           fs::copy_options::recursive);
  return resources;
}

// Maps each file name to its full contents, so comparing two of these maps with == catches a
// changed, added or missing file at once.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = readWholeFileForTest(entry.path());
  }
  return contents;
}

// Reads the background from the palette, so the colour can be checked without painting the window.
QColor baseOf(const QLineEdit* box) { return box->palette().color(QPalette::Base); }

// setCurrentItem alone does not emit itemClicked, so the signal is sent by hand to act as a real
// click. A failed ASSERT here leaves only this helper; the calling test runs on.
void clickFile(frmKTWizMaker& window, const QString& name) {
  const QList<QListWidgetItem*> items = window.screenFiles->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << name.toStdString();
  window.screenFiles->setCurrentItem(items.front());
  Q_EMIT window.screenFiles->itemClicked(items.front());
}

TEST(ScreenMakerWindow, OpensInText1AndShowsEachModesLayout) {
  resourcesCopy();
  frmKTWizMaker window;
  EXPECT_EQ(window.cmbKtMode->currentText(), "KESTRAVA");
  EXPECT_EQ(window.screenFiles->count(), 54);
  EXPECT_EQ(window.cmdMakeCode->text(), "Code All");
  EXPECT_EQ(window.form(), ScreenForm{});  // every key enabled, "Screen Name", back light None
  // button indexes optScreens and the sizes are in twips. A key1Width of -1 marks a layout without
  // key boxes, for which the size checks are skipped.
  struct Case {
    int button;  // -1: as opened
    bool key8Shown, middleShown, headerShown, pictureShown;
    double key1Width, key4Width, key5Left;
  };
  // The rows run in order on one window, so each layout must also undo the one before it. The last
  // row returns to button 0 and expects the same layout as on opening.
  const Case cases[] = {
      {-1, false, false, false, false, 2655, 5259, 4320},
      {1, true, true, false, false, 1335, 1335, 5640},
      {3, true, false, true, false, 2655, 2655, 4320},
      {2, false, false, false, true, -1, -1, -1},
      {0, false, false, false, false, 2655, 5259, 4320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.button >= 0) window.optScreens[static_cast<std::size_t>(c.button)]->click();
    const bool keysShown = c.key1Width > 0;
    // isHidden looks at the widget's own state, while isVisible would also need its window to be
    // on screen.
    EXPECT_EQ(!window.txtK[0][0]->isHidden(), keysShown);
    EXPECT_EQ(!window.txtK[6][2]->isHidden(), keysShown);
    EXPECT_EQ(!window.txtK[7][0]->isHidden(), c.key8Shown);
    EXPECT_EQ(!window.txtMiddle[11]->isHidden(), c.middleShown);
    EXPECT_EQ(!window.txtHeader->isHidden(), c.headerShown);
    EXPECT_EQ(!window.txtFooter->isHidden(), c.headerShown);
    EXPECT_EQ(!window.picBitMap->isHidden(), c.pictureShown);
    EXPECT_EQ(!window.txtBitMapFile->isHidden(), c.pictureShown);
    if (keysShown) {
      // The first index of txtK is the key number less one, so 0, 3 and 4 are keys 1, 4 and 5.
      EXPECT_EQ(window.txtK[0][1]->width(), twipsToPixels(c.key1Width));
      EXPECT_EQ(window.txtK[3][2]->width(), twipsToPixels(c.key4Width));
      EXPECT_EQ(window.txtK[4][0]->x(), twipsToPixels(c.key5Left));
    }
    // The key buttons and check boxes keep their places.
    EXPECT_EQ(window.btnAction[4]->x(), twipsToPixels(7980));
    EXPECT_EQ(window.chkEn[0]->x(), twipsToPixels(600));
  }
  // Words match in any letter case, and Green, which has no tint here, leaves the boxes as white
  // as None does.
  const std::pair<const char*, QColor> colours[] = {
      {"None", QColor(255, 255, 255)},    {"BLUE", QColor(128, 128, 255)},
      {"red", QColor(255, 128, 128)},     {"Magenta", QColor(255, 128, 255)},
      {"Green", QColor(255, 255, 255)},
  };
  for (const auto& [word, colour] : colours) {
    window.Combo1->setCurrentText(QString::fromLatin1(word));
    EXPECT_EQ(baseOf(window.txtK[7][2]), colour) << word;
    EXPECT_EQ(baseOf(window.txtMiddle[0]), colour) << word;
  }
  // A bare ".bmp" shows no picture and asks nothing.
  window.optScreens[2]->click();
  EXPECT_TRUE(window.picBitMap->pixmap().isNull());
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST(ScreenMakerWindow, ReadsScreensFromTheListAndTheKeyButtons) {
  const fs::path resources = resourcesCopy();
  // Written before the window opens so that it is in the list, and in binary mode so that the \r\n
  // line ends are kept as given.
  std::ofstream(resources / "Broken.txt", std::ios::binary) << "HANDLE::3\r\nHEADER::x\r\n";
  frmKTWizMaker window;
  clickFile(window, "Main Menu.txt");
  EXPECT_EQ(window.txtScreenName->text(), "Main Menu.txt");
  EXPECT_EQ(window.lblHandle->text(), "12");
  EXPECT_EQ(window.txtHeader->text(), "Kestrava");
  EXPECT_FALSE(window.txtHeader->isHidden());  // TEXT3
  EXPECT_EQ(window.txtK[5][1]->text(), "Calibrate Top.txt");
  // Reading a screen also sets the preview colour, here the same blue as in the layout test.
  EXPECT_EQ(baseOf(window.txtK[0][0]), QColor(128, 128, 255));

  // Button 5 belongs to key 6 and opens the file named in that key's Screen box, txtK[5][1], which
  // was checked above.
  window.btnAction[5]->click();
  EXPECT_EQ(window.txtScreenName->text(), "Calibrate Top.txt");
  // Kept to prove later that failed reads leave the form as it was.
  const ScreenForm calibrate = window.form();

  // A Screen box of blanks does nothing; one naming no file, or a broken file, is reported and
  // the boxes stay.
  window.txtK[1][1]->setText("   ");
  window.btnAction[1]->click();
  window.txtK[1][1]->setText("..\\Nowhere");
  dialogs().expectMessage("Screen Maker", msgbox::kOk);
  window.btnAction[1]->click();
  // Empties the box this test has typed in; otherwise the comparison with the saved form would
  // fail on the test's own edit.
  window.txtK[1][1]->setText("");
  dialogs().expectMessage("Screen Maker", msgbox::kOk);
  clickFile(window, "Broken.txt");
  EXPECT_EQ(window.form(), calibrate);
  EXPECT_NE(dialogs().asked().back().prompt.find("Broken.txt"), std::string::npos);
}

TEST(ScreenMakerWindow, SavesOneFileShowsTheCodeAndReloadsTheTableOnClosing) {
  const fs::path resources = resourcesCopy();
  installFrontPanel();
  // Emptied so that the entries found at the end can only have come from a load after this point.
  kpScreens = {};
  const int rulerHandle = readScreenFile(resources, "Ruler.txt").handle;
  auto window = std::make_unique<frmKTWizMaker>();
  clickFile(*window, "Ruler.txt");
  window->txtFooter->setText("Edited footer");

  // Taken before saving, while the new footer is only in the window.
  std::map<std::string, std::string> expected = folderContents(resources);
  // The folder and the letter case of the answer are both ignored: the save goes to Ruler.txt in
  // the Resources folder.
  dialogs().expectSaveFile("/elsewhere/ruler.TXT", "Save KT Wizard Screen");
  window->btnSave->click();
  EXPECT_EQ(window->txtScreenName->text(), "Ruler.txt");
  EXPECT_EQ(window->lblHandle->text(), QString::number(rulerHandle));
  EXPECT_EQ(window->txtFooter->text(), "Edited footer");
  // Only this entry is refreshed, so the folder comparison below fails if the save touched another
  // file or left a second one such as ruler.TXT.
  expected["Ruler.txt"] = readWholeFileForTest(resources / "Ruler.txt");
  EXPECT_NE(expected["Ruler.txt"].find("FOOTER::Edited footer\r\n"), std::string::npos);
  EXPECT_EQ(folderContents(resources), expected);

  // Code All, Save (nothing is asked or written), Code All again; then Code Single.
  window->cmdMakeCode->click();
  EXPECT_EQ(window->cmdMakeCode->text(), "Clear Code");
  // The name box is borrowed by the code view, and the screen's file name must come back when the
  // code is cleared.
  EXPECT_EQ(window->txtScreenName->text(), "ktCONTROLPANELHANDLER");
  EXPECT_FALSE(window->txtCode->isHidden());
  EXPECT_NE(window->txtCode->toPlainText().indexOf("constexpr std::int16_t enumRULER = "), -1);
  window->btnSave->click();
  // The same map as after the real save, so Save wrote nothing while code was showing.
  EXPECT_EQ(folderContents(resources), expected);
  window->cmdMakeCode->click();
  EXPECT_EQ(window->cmdMakeCode->text(), "Make Code");
  EXPECT_EQ(window->txtScreenName->text(), "Ruler.txt");
  EXPECT_TRUE(window->txtCode->isHidden());
  window->btnMakeCodeSingle->click();
  // One constant, for the current screen alone, where Code All writes them for the whole set.
  EXPECT_EQ(window->txtCode->toPlainText().count("constexpr"), 1);
  window->btnMakeCodeSingle->click();
  EXPECT_EQ(window->txtScreenName->text(), "Ruler.txt");
  // Reading a screen closes the code view first.
  window->cmdMakeCode->click();
  clickFile(*window, "Bobbin.txt");
  EXPECT_TRUE(window->txtCode->isHidden());
  EXPECT_EQ(window->txtScreenName->text(), "Bobbin.txt");

  // The window is closed and destroyed before the table is checked, since closing is what loads it
  // again.
  window->close();
  window.reset();
  ASSERT_TRUE(kpScreens[static_cast<std::size_t>(rulerHandle)].has_value());
  EXPECT_EQ((*kpScreens[static_cast<std::size_t>(rulerHandle)])[screenfield::kFooter],
            "Edited footer");
  // Handle 12 is Main Menu, which was not edited here: the whole table is loaded, not just the
  // saved screen.
  EXPECT_TRUE(kpScreens[12].has_value());
  // The handlers are global, so they are emptied to keep them from later tests in the same
  // process.
  setFrontPanelHandlers({});
}

TEST(ScreenMakerWindow, ReadAndBitmapDialogsTakeFilesOfTheResourcesFolderOnly) {
  const fs::path resources = resourcesCopy();
  QImage logo(24, 12, QImage::Format_RGB32);
  logo.fill(Qt::black);
  // The picture must really exist in Resources, because the dialog below answers with a folder
  // that does not.
  ASSERT_TRUE(logo.save(QString::fromStdString((resources / "logo.bmp").string()), "BMP"));
  frmKTWizMaker window;

  // Only the file name of the answer counts. The folder does not exist, yet Main Menu is read from
  // Resources, as handle 12 shows.
  dialogs().expectOpenFile("/somewhere/else/Main Menu.txt", "Read KT Wizard Screen");
  window.btnRead->click();
  EXPECT_EQ(window.lblHandle->text(), "12");
  dialogs().expectOpenFile("", "Read KT Wizard Screen");  // cancelled: nothing changes
  window.btnRead->click();
  EXPECT_EQ(window.txtScreenName->text(), "Main Menu.txt");

  window.optScreens[2]->click();
  dialogs().expectOpenFile("/somewhere/else/logo.bmp", "Read Bitmap File");
  window.btnReadBitmap->click();
  EXPECT_EQ(window.txtBitMapFile->text(), "logo.bmp");
  EXPECT_FALSE(window.picBitMap->pixmap().isNull());
  dialogs().expectOpenFile("/somewhere/else/gone.bmp", "Read Bitmap File");
  dialogs().expectMessage("Screen Maker", msgbox::kOk);
  window.btnReadBitmap->click();
  // A failed read clears the earlier picture instead of leaving logo.bmp on show under another
  // name.
  EXPECT_TRUE(window.picBitMap->pixmap().isNull());
}

}  // namespace
}  // namespace farnolia
