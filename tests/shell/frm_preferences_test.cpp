#include "shell/frm_preferences.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "pattern/segment_store.h"
#include "platform/modal.h"
#include "shell/file_helpers.h"
#include "shell/preferences.h"
#include "shell/usb_driver_check.h"
#include "pattern/pattern_edit_fixture.h"
#include "support/file_size_limit.h"
#include "support/preferences_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

constexpr std::int32_t kUserLineColor = 1 + 256 * 2 + 65536 * 3;
constexpr std::int32_t kUserNodeColor = 10 + 256 * 20 + 65536 * 30;
constexpr std::int32_t kUserQuiltLineColor = 50 + 256 * 60 + 65536 * 70;

std::vector<std::string> fileLines(const std::string& name) {
  std::vector<std::string> lines;
  readTextLines(nativePath(preferencesFolder() + name), lines);
  return lines;
}

bool hasLine(const std::string& name, const std::string& line) {
  const auto lines = fileLines(name);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A user who has saved colours of their own; no window has been opened yet.
class PreferencesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initPreferences();
    ltvoLINECOLOR = kUserLineColor;
    ltvoNODECOLOR = kUserNodeColor;
    farnPATTERNLINECOLOR = kUserQuiltLineColor;
    ASSERT_TRUE(writePreferences("Preferences"));
    ASSERT_TRUE(readPreferences("Preferences"));
    savedFile_ = fileLines("Preferences");
    ASSERT_FALSE(fileExists(preferencesFolder() + "tempPreferences"));
  }
  void TearDown() override {
    forgetPreferences();
    forgetPattern();
  }

  static void openWith(std::function<void(frmPreferences&)> steps) {
    onModalShown("frmPreferences", [steps](QWidget& window) {
      steps(static_cast<frmPreferences&>(window));
    });
    showPreferencesWindow();
  }

  std::vector<std::string> savedFile_;
};

TEST_F(PreferencesWindowTest, ShowsTheSavedSettings) {
  openWith([](frmPreferences& window) {
    EXPECT_EQ(window.buttonColor(0), kUserQuiltLineColor);
    EXPECT_EQ(window.buttonColor(3), kUserLineColor);
    EXPECT_EQ(window.buttonColor(4), kUserNodeColor);
    EXPECT_TRUE(window.radFileOptions[0]->isChecked());
    EXPECT_TRUE(window.chkAutoContinuous->isChecked());
    EXPECT_TRUE(window.chkBoost->isChecked());
    EXPECT_EQ(window.cmbHandleSize->currentText().toStdString(), "Medium");
    EXPECT_FALSE(window.fraStatus->isVisibleTo(&window));
    window.btnCancel->click();
  });
}

// Cancel gives back the user's colours, also on the very first opening and after a group was
// set to its defaults; the saved file is left alone.
TEST_F(PreferencesWindowTest, CancelGivesBackTheColoursFromBeforeTheWindowOpened) {
  for (bool restoreLintavo : {false, true}) {
    SCOPED_TRACE(restoreLintavo);
    openWith([restoreLintavo](frmPreferences& window) {
      if (restoreLintavo) {
        window.btnLTVORestore->click();
        EXPECT_NE(window.buttonColor(3), kUserLineColor);
        EXPECT_NE(ltvoLINECOLOR, kUserLineColor);
      }
      window.btnCancel->click();
    });
    EXPECT_EQ(ltvoLINECOLOR, kUserLineColor);
    EXPECT_EQ(ltvoNODECOLOR, kUserNodeColor);
    EXPECT_EQ(farnPATTERNLINECOLOR, kUserQuiltLineColor);
    EXPECT_EQ(fileLines("Preferences"), savedFile_);
  }
}

// What the window system does when the user clicks the close box.
void clickCloseBox(QWidget& window) {
  QCloseEvent closeBox;
  QCoreApplication::sendEvent(window.windowHandle(), &closeBox);
}

// Every way of leaving without OK (Cancel, Escape, the close box) puts back exactly the settings
// in force when the window opened, after Restore Defaults of each group and after changes of
// every other control; the file is left alone and the next opening shows the settings again.
TEST_F(PreferencesWindowTest, CancelEscapeAndTheCloseBoxPutBackTheSettingsInForce) {
  struct Way {
    const char* name;
    std::function<void(frmPreferences&)> leave;
  };
  const Way ways[] = {
      {"Cancel", [](frmPreferences& window) { window.btnCancel->click(); }},
      {"Escape", [](frmPreferences& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
      {"close box", [](frmPreferences& window) { clickCloseBox(window); }},
  };
  const std::function<void(frmPreferences&)> changes[] = {
      [](frmPreferences& window) { window.btnFarnRestore->click(); },
      [](frmPreferences& window) { window.btnLTVORestore->click(); },
      [](frmPreferences& window) { window.btnPREXRestore->click(); },
      [](frmPreferences& window) {
        window.btnFarnRestore->click();
        window.btnLTVORestore->click();
        window.btnPREXRestore->click();
        window.btnColorSelect[3]->click();  // chosen: 7
        window.chkRowWrap->click();
        window.chkAutoContinuous->click();
        window.chkBoost->click();
        window.cmbLineWidth->setCurrentText("3");
        window.cmbHandleSize->setCurrentText("Large");
        window.radFileOptions[2]->click();
      },
  };
  const PreferenceSettings opened = preferencesInForce();
  for (const Way& way : ways) {
    for (std::size_t change = 0; change < std::size(changes); ++change) {
      SCOPED_TRACE(std::string(way.name) + ", change " + std::to_string(change));
      if (change == 3) dialogs().expectColor(7);
      openWith([&](frmPreferences& window) {
        changes[change](window);
        way.leave(window);
        EXPECT_FALSE(window.isVisible());
      });
      EXPECT_TRUE(preferencesInForce() == opened);
      EXPECT_EQ(farnPATTERNLINECOLOR, kUserQuiltLineColor);
      EXPECT_EQ(fileLines("Preferences"), savedFile_);
      openWith([](frmPreferences& window) {
        EXPECT_EQ(window.buttonColor(0), kUserQuiltLineColor);
        EXPECT_EQ(window.buttonColor(3), kUserLineColor);
        EXPECT_EQ(window.buttonColor(4), kUserNodeColor);
        window.btnCancel->click();
      });
    }
  }
}

// Cancel gives back the settings in force, never those of a copy left on disk from an earlier
// time, also when nothing can be written as the window opens.
TEST_F(PreferencesWindowTest, CancelNeverGivesBackACopyFromAnEarlierTime) {
  ltvoLINECOLOR = 7;
  ASSERT_TRUE(writePreferences("tempPreferences"));
  ltvoLINECOLOR = kUserLineColor;
  auto full = std::make_unique<FileSizeLimit>(64);
  openWith([&full](frmPreferences& window) {
    full.reset();
    window.btnLTVORestore->click();
    window.btnCancel->click();
  });
  EXPECT_EQ(ltvoLINECOLOR, kUserLineColor);
}

// OK that cannot save says which file and why, and leaves the saved file as it was.
TEST_F(PreferencesWindowTest, OkThatCannotSaveSaysWhichFileAndWhy) {
  dialogs().expectMessage("Preferences Not Saved", msgbox::kOk);
  openWith([](frmPreferences& window) {
    window.btnFarnRestore->click();
    const FileSizeLimit full(64);
    window.btnOK->click();
  });
  ASSERT_EQ(dialogs().asked().size(), 1u);
  const std::string& told = dialogs().asked().back().prompt;
  EXPECT_NE(told.find(preferencesFolder() + "Preferences: File too large"), std::string::npos) << told;
  EXPECT_EQ(fileLines("Preferences"), savedFile_);
}

// After an OK whose save failed (the disk is full), the settings chosen stay in force: the window
// opens on them, not on what the file still holds, and its Cancel leaves them in force.
TEST_F(PreferencesWindowTest, AfterASaveThatFailedShowsAndKeepsTheSettingsInForce) {
  dialogs().expectMessage("Preferences Not Saved", msgbox::kOk);
  openWith([](frmPreferences& window) {
    window.chkRowWrap->click();
    window.radFileOptions[1]->click();
    const FileSizeLimit full(64);
    window.btnOK->click();
  });
  ASSERT_EQ(wrapFLAG, 1);
  ASSERT_EQ(fileLines("Preferences"), savedFile_);
  motionControlEnabled();  // asked by the About box, the main window's caption and the quit
  EXPECT_EQ(wrapFLAG, 1);
  const FileSizeLimit stillFull(64);
  openWith([](frmPreferences& window) {
    EXPECT_TRUE(window.chkRowWrap->isChecked());
    EXPECT_TRUE(window.radFileOptions[1]->isChecked());
    EXPECT_EQ(window.buttonColor(3), kUserLineColor);
    window.chkRowWrap->click();
    window.btnLTVORestore->click();
    window.btnCancel->click();
  });
  EXPECT_EQ(wrapFLAG, 1);
  EXPECT_EQ(PATTERNFILEOPTIONS, "NAMES");
  EXPECT_EQ(ltvoLINECOLOR, kUserLineColor);
  EXPECT_EQ(fileLines("Preferences"), savedFile_);
  EXPECT_FALSE(fileExists(preferencesFolder() + "tempPreferences"));
}

// The bypass the program acts on (the About box, the main window's caption and the quit ask
// motionControlEnabled) is the one the window shows, before and after they ask, whether OK saved
// the box or could not: a start takes the bypass from the file, so one not saved stays as it was,
// and the message says so.
TEST_F(PreferencesWindowTest, TheBypassShownIsTheBypassActedOnWhetherTheSaveWorkedOrNot) {
  for (int inFile : {0, 1}) {
    for (bool saves : {true, false}) {
      SCOPED_TRACE("bypass " + std::to_string(inFile) + (saves ? ", saved" : ", not saved"));
      MOTIONCONTROLBYPASS = inFile;
      ASSERT_TRUE(writePreferences("Preferences"));
      dialogs().expectMessage("Farnolia", msgbox::kOk,
                              "Complete setting your preferences, then re-start Farnolia");
      if (!saves) dialogs().expectWarning("Preferences Not Saved");
      openWith([saves](frmPreferences& window) {
        window.chkMotionControl->click();
        std::optional<FileSizeLimit> full;
        if (!saves) full.emplace(64);
        window.btnOK->click();
      });
      const int inForce = saves ? 1 - inFile : inFile;
      for (int asked = 0; asked < 2; ++asked) {
        bool shown = false;
        openWith([&shown](frmPreferences& window) {
          shown = window.chkMotionControl->isChecked();
          window.btnCancel->click();
        });
        EXPECT_EQ(shown, inForce == 1) << "asked " << asked;
        EXPECT_EQ(motionControlEnabled(), inForce == 0) << "asked " << asked;
      }
      EXPECT_TRUE(hasLine("Preferences", "MOTIONCONTROLBYPASS " + std::to_string(inForce)));
      if (!saves) {
        const std::string& told = dialogs().asked().back().prompt;
        EXPECT_NE(told.find(std::string("but for Bypass Motion Control, which stays ") +
                            (inFile == 1 ? "ticked" : "clear") +
                            ": it takes effect only when Farnolia starts again"),
                  std::string::npos)
            << told;
      }
    }
  }
}

TEST_F(PreferencesWindowTest, OkSavesWhatTheWindowShows) {
  constexpr std::int32_t kChosen = 200 + 256 * 100 + 65536 * 50;
  segmentCounts[currentBuffer] = 1;
  patternSegment(0).setColor(kChosen);
  dialogs().expectColor(kChosen).expectColor(std::nullopt);
  openWith([](frmPreferences& window) {
    window.btnColorSelect[3]->click();  // chosen
    window.btnColorSelect[4]->click();  // cancelled: keeps its colour
    window.radFileOptions[1]->click();
    window.chkRowWrap->click();
    window.chkBoost->click();
    window.cmbLineWidth->setCurrentText("7");
    window.cmbHandleSize->setCurrentText("Large");
    window.btnOK->click();
  });
  EXPECT_EQ(ltvoLINECOLOR, kChosen);
  EXPECT_EQ(ltvoNODECOLOR, kUserNodeColor);
  EXPECT_EQ(patternSegment(0).getColor(0), kChosen);
  for (const char* line : {"PATTERNFILEOPTIONS NAMES", "ltvoLINEWIDTH 1", "ltvoHANDLESCALE 0.5",
                           "wrapFLAG 1", "ltvoBOOST True", "ltvoLINECOLOR 200 100 50",
                           "ltvoNODECOLOR 10 20 30"}) {
    EXPECT_TRUE(hasLine("Preferences", line)) << line;
  }
}

TEST_F(PreferencesWindowTest, OkWithRestoredDefaultsSavesThem) {
  openWith([](frmPreferences& window) {
    window.btnPREXRestore->click();
    window.btnOK->click();
  });
  EXPECT_TRUE(hasLine("Preferences", "prexLINECOLOR 64 64 64"));
  EXPECT_TRUE(hasLine("Preferences", "ltvoLINECOLOR 1 2 3"));
}

TEST_F(PreferencesWindowTest, BypassMessageOnlyWhenTheBoxDiffersFromTheSetting) {
  dialogs().expectMessage("Farnolia", msgbox::kOk,
                          "Complete setting your preferences, then re-start Farnolia");
  openWith([](frmPreferences& window) {
    window.chkMotionControl->click();  // ticked: differs
    window.chkMotionControl->click();  // back to the saved state: no message
    window.btnOK->click();
  });
  EXPECT_EQ(dialogs().messageTitles().size(), 1u);
  EXPECT_TRUE(hasLine("Preferences", "MOTIONCONTROLBYPASS 0"));
}

TEST_F(PreferencesWindowTest, StatusFrameShowsAndHides) {
  openWith([](frmPreferences& window) {
    window.showStatus("Working", "Show");
    EXPECT_TRUE(window.fraStatus->isVisible());
    EXPECT_EQ(window.lblStatus->text().toStdString(), "Working");
    window.showStatus("Working", "Close");
    EXPECT_FALSE(window.fraStatus->isVisible());
    window.btnCancel->click();
  });
}

}  // namespace
}  // namespace farnolia
