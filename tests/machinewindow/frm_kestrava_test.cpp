/*
 * Drives the machine window as a user would, by clicks, typed texts and direct calls of its
 * handlers, and reads the outcome from its controls, the saved files, the simulated motor board
 * and the program's globals. A pattern reaches the window through the mail file and settings
 * through the preferences file, so both are written before the window loads; a board, where one is
 * needed, is also connected first. Answers to message boxes are scripted ahead of the action that
 * raises them. Much of the state is global, so TearDown and the closing lines of several tests put
 * it back.
 */
#include "machinewindow/frm_kestrava.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QMenuBar>
#include <QSlider>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include "frontpanel/key_dispatch.h"
#include "frontpanel/manual_stitching.h"
#include "frontpanel/screen_files.h"
#include "machinelink/motor_commands.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "machinewindow/machine_view.h"
#include "machinewindow/machine_window_hooks.h"
#include "machinewindow/output_extents.h"
#include "machinewindow/sew_parameters.h"
#include "machinewindow/sew_preferences.h"
#include "pattern/flat_lines.h"
#include "pattern/flat_sections.h"
#include "platform/ftd2xx.h"
#include "platform/help_viewer.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/picture_box.h"
#include "platform/program_folder.h"
#include "shell/help_menu.h"
#include "shell/mail_box.h"
#include "shell/startup.h"
#include "shell/branding.h"
#include "sewing/calibration.h"
#include "sewing/placement.h"
#include "sim/frm_virtual_panel.h"
#include "sim/sim_boards.h"
#include "platform/twips_layout.h"
#include "support/sim_machine_fixture.h"
#include "machine_window_folders.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Binary mode keeps each \r\n in the content as written. The folder must exist already: an
// ofstream creates none, and a failed open goes unnoticed here.
void writeHomeFile(const std::string& relative, const std::string& content) {
  std::ofstream(programFolder() / relative, std::ios::binary) << content;
}

class MachineWindow : public SimMachineFixture {
 protected:
  void SetUp() override {
    SimMachineFixture::SetUp();
    prepareMachineWindowFolders();
    // Set to a fixed value before each test, so that the sections built do not depend on what an
    // earlier test left.
    stitchPrepSettings.smallestGapKept = 0.005f;
  }
  // The order matters: the window goes first, while the boards and hooks it may use still exist,
  // and the devices are closed before the backend they were opened through is taken away. The base
  // class comes last, mirroring SetUp.
  void TearDown() override {
    window.reset();
    closeDevices();
    setFtdiBackend(nullptr);
    resetWireProtocol();
    handOverWindows = {};
    machineWindowHooks = {};
    SewParameters = SewSettings{};
    sewModelCode = "";
    dialogs().verifyAndReset();
    SimMachineFixture::TearDown();
  }

  void connect(int headModel) {
    SimMachineOptions options;
    options.motor.headModel = headModel;
    connectSimMachine(options);
    // Drops what connecting itself sent, so that motorSent finds only commands the test has
    // caused.
    machine->motor().clearLogs();
    loadScreenFolder(installedProgramTemplate() / "supt" / "Resources");
  }

  // Three rows in two sections, handed over as the quilt window does.
  static void writeMailPattern() {
    clearFlatLines();
    addFlatLine(0, 0, 2, 0, 1);
    addFlatLine(2, 0, 2, 2, 1);
    // Starts at (4, 0) although the row before ends at (2, 2). The colour is the same, so it is
    // this gap that makes a second section.
    addFlatLine(4, 0, 6, 1, 1);
    ASSERT_FALSE(mailBox.writeMailSegFile(flatLines, flatLineCount).empty());
    // Emptied again, so that rows found after loading can only have come from the mail file.
    clearFlatLines();
  }

  // Form_Load is called by hand and the window is not shown. Preferences, mail file and boards
  // must be in place by now, as loading reads them.
  void open() {
    window = std::make_unique<frmKestrava>();
    window->Form_Load();
  }

  bool motorSent(const std::string& text) const {
    const auto& log = machine->motor().commandLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& c) { return c.find(text) != std::string::npos; });
  }

  std::unique_ptr<frmKestrava> window;
};

// The stored pattern margin of -0.5 is split for display: the text shows its size, 1/2, and the
// option button its direction. The fill list depends on the placement method, three entries for
// Four Points here against five for Two Points. The preferences file must close with ENDOFFILE to
// load without a message.
TEST_F(MachineWindow, LoadShowsThePatternAndTheStoredSettings) {
  writeMailPattern();
  writeHomeFile("supt/Preferences/ktPreferences",
               "STITCHESPERINCH 10\r\nTIEOFFS 3\r\nPLACEMETHOD Four Points\r\nFILLMETHOD Stretch\r\n"
               "PATTERNMARGIN -0.5\r\nENDOFFILE\r\n");
  open();
  EXPECT_EQ(flatLineCount, 3);
  EXPECT_EQ(sectionCount, 2);
  EXPECT_EQ(window->txtStitchesPerInch->text(), "10");
  EXPECT_EQ(window->cmbTieOffs->currentText(), "3");
  EXPECT_EQ(window->PlaceMethod->currentText(), "Four Points");
  EXPECT_EQ(window->cmbFillMethod->currentText(), "Stretch");
  EXPECT_EQ(window->cmbFillMethod->count(), 3);
  EXPECT_EQ(window->placementCode, 64);
  EXPECT_FALSE(window->fillImage->pixmap().isNull());
  EXPECT_EQ(window->txtPatMargin->text(), " 1/2");
  EXPECT_TRUE(window->optPatMargin[0]->isChecked());
  EXPECT_EQ(currentScreen, kIdleScreen);
}

// The file lacks its ENDOFFILE line. Loading reports it by name but keeps the values read up to
// there, and leaving the window saves them. Had the controls stayed empty, that save would wipe
// out the user's 14 and 4.
TEST_F(MachineWindow, TruncatedPreferencesAreReportedAndNeverRewrittenFromEmptyControls) {
  writeHomeFile("supt/Preferences/ktPreferences", "STITCHESPERINCH 14\r\nTIEOFFS 4\r\n");
  dialogs().expectMessage("Machine Window", msgbox::kOk);
  open();
  EXPECT_NE(dialogs().asked().back().prompt.find("ktPreferences"), std::string::npos);
  EXPECT_EQ(window->txtStitchesPerInch->text(), "14");
  window->btnExit_Click();
  const std::string saved = readWholeFileForTest(sewPreferencesPath(kSewPreferencesName));
  EXPECT_NE(saved.find("STITCHESPERINCH 14\r\n"), std::string::npos);
  EXPECT_NE(saved.find("TIEOFFS 4\r\n"), std::string::npos);
}

// The change is step times factor, held within 6 to 15 stitches per inch and 1 to 180 degrees. So
// 6 - 10 = -4 becomes 6, and 175 + 10 = 185 becomes 180. An angle of 0 is lifted to 1 even by a
// step of nothing.
TEST_F(MachineWindow, SpinsStopAtTheirLimits) {
  open();
  struct Case {
    const char* name;
    bool perInch;
    int start, step, factor, expected;
  };
  const Case cases[] = {
      {"15 + 1 stays 15", true, 15, 1, 1, 15},  {"6 - 10 gives 6", true, 6, -1, 10, 6},
      {"8 + 1 gives 9", true, 8, 1, 1, 9},      {"angle 1 - 1 stays 1", false, 1, -1, 1, 1},
      {"angle 175 + 10 gives 180", false, 175, 1, 10, 180},
      {"angle 0 + 0 shows 1", false, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit* box = c.perInch ? window->txtStitchesPerInch : window->txtPreservationAngle;
    box->setText(QString::number(c.start));
    if (c.perInch) {
      window->stepStitchesPerInch(c.step, c.factor);
    } else {
      window->stepKeepAngle(c.step, c.factor);
    }
    EXPECT_EQ(box->text().toInt(), c.expected);
  }
  // With no sections the target number becomes 0 on any step.
  window->stepSectionNumber(1);
  EXPECT_EQ(window->lblSectNumber->text(), "0");
}

// An arrow changes the size of a margin by an eighth and leaves its sign, so up takes -0.5 to
// -0.625, shown as 5/8. The arrows start from the stored value, not from the text box, which is
// why only SewParameters is set here. Eighths are exact in a float, so plain equality will do.
TEST_F(MachineWindow, MarginArrowsKeepTheSignAndStopAtZero) {
  open();
  struct Case {
    const char* name;
    float stored;
    bool ditch;
    int step;
    float expected;
    const char* shown;
  };
  const Case cases[] = {
      {"outwards half inch up", -0.5f, false, 1, -0.625f, " 5/8"},
      {"down at 0 stays 0", 0, false, -1, 0, "0"},
      {"inwards down", 0.25f, true, -1, 0.125f, " 1/8"},
      {"no upper limit", 3, true, 1, 3.125f, " 3 1/8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ditch) {
      SewParameters.ditchMargin = c.stored;
    } else {
      SewParameters.setPatternMargin(c.stored);
    }
    (c.step > 0 ? (c.ditch ? window->btnIncDitchMargin : window->btnIncPatMargin)
                : (c.ditch ? window->btnDecDitchMargin : window->btnDecPatMargin))
        ->click();
    EXPECT_EQ(c.ditch ? SewParameters.ditchMargin : SewParameters.patternMargin, c.expected);
    EXPECT_EQ((c.ditch ? window->txtDitchMargin : window->txtPatMargin)->text().toStdString(), c.shown);
  }
}

// One message covers both bad texts, giving for each the setting's name, what was typed and the
// accepted form; the good margin is not mentioned. A typed margin carries no sign and takes that
// of the stored one: 1 1/4 over -1.375 becomes -1.25. The refused settings keep their old values
// on screen, in memory and in the file.
TEST_F(MachineWindow, BadSettingTextsAreRefusedByNameAndTheStoredValuesShownAgain) {
  writeHomeFile("supt/Preferences/ktPreferences",
                "TIEOFFS 3\r\nPATTERNMARGIN 0.625\r\nDITCHMARGIN -1.375\r\nENDOFFILE\r\n");
  open();
  EXPECT_EQ(window->txtPatMargin->text(), " 5/8");
  EXPECT_EQ(window->txtDitchMargin->text(), " 1 3/8");
  window->cmbTieOffs->setEditText("abc");
  window->txtPatMargin->setText("1/0");
  window->txtDitchMargin->setText("1 1/4");
  dialogs().expectMessage("Machine Window", msgbox::kOk);
  window->storeSewParameters();
  const std::string& said = dialogs().asked().back().prompt;
  for (const char* words : {"Tie-off Stitch Count: \"abc\"", kTieOffsForm, "Pattern Margin: \"1/0\"",
                            kMarginForm}) {
    EXPECT_NE(said.find(words), std::string::npos) << words << " in: " << said;
  }
  EXPECT_EQ(said.find("Ditch"), std::string::npos) << said;
  EXPECT_EQ(SewParameters.tieOffs, 3);
  EXPECT_EQ(SewParameters.patternMargin, 0.625f);
  EXPECT_EQ(SewParameters.ditchMargin, -1.25f);  // the good text is taken
  EXPECT_EQ(window->cmbTieOffs->currentText(), "3");
  EXPECT_EQ(window->txtPatMargin->text(), " 5/8");
  EXPECT_EQ(window->txtDitchMargin->text(), " 1 1/4");
  const std::string saved = readWholeFileForTest(sewPreferencesPath(kSewPreferencesName));
  EXPECT_NE(saved.find("PATTERNMARGIN 0.625\r\n"), std::string::npos) << saved;
}

// Setting the edit text does not run the click handler, so it is called by hand. A new method
// refills the fill list and returns it to Start Point, and the placement code comes from both
// choices: Two Points gives 21 with Start Point and 41 with Block Corner.
TEST_F(MachineWindow, PickingAMethodResetsTheFillAndItsPicture) {
  open();
  window->PlaceMethod->setEditText("Two Points");
  window->PlaceMethod_Click();
  EXPECT_EQ(window->cmbFillMethod->count(), 5);
  EXPECT_EQ(window->cmbFillMethod->currentText(), "Start Point");
  EXPECT_EQ(window->placementCode, 21);
  window->cmbFillMethod->setEditText("Block Corner");
  window->cmbFillMethod_Click();
  EXPECT_EQ(window->placementCode, 41);  // no picture: the last one stays
  EXPECT_FALSE(window->fillImage->pixmap().isNull());
}

TEST_F(MachineWindow, StitchingTabShowsThePreview) {
  writeMailPattern();
  open();
  window->txtStitchesPerInch->setText("8");
  window->TabStrip1_Click(2);
  EXPECT_GT(previewStitchCounter.TotalStitches, 10);
  EXPECT_EQ(SewParameters.TotalStitches, previewStitchCounter.TotalStitches);
  EXPECT_TRUE(std::filesystem::exists(programFolder() / "tmp" / "STITCHOUT.stmp"));
  // Kept for comparison: the arrow below must not only change the text from 8 to 9 but also count
  // the preview again, and closer stitches on the same pattern make a larger total.
  const std::int32_t at8 = previewStitchCounter.TotalStitches;
  window->VScroll1->up->click();
  EXPECT_EQ(window->txtStitchesPerInch->text(), "9");
  EXPECT_GT(previewStitchCounter.TotalStitches, at8);
}

TEST_F(MachineWindow, Head22StartWaitsForItsPings) {
  struct Case {
    const char* name;
    int unanswered;  // pings the head lets pass; -1 never
    bool started;
  };
  // The first ping of an attempt and four of the five after it pass: the fifth is answered.
  const Case cases[] = {{"answers the fifth ping", 5, true}, {"never answers: Cancel", -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(22);
    open();
    // Set only once the board is connected and the window loaded, so that the count starts with
    // the Start click.
    machine->motor().head().pingsUnanswered = c.unanswered;
    if (!c.started) dialogs().expectMessage(brandingTitle, msgbox::kCancel);
    window->btnStart_Click();
    EXPECT_EQ(remoteDisplayOn, c.started ? 1 : 0);
    EXPECT_EQ(window->btnStart->text().toStdString(), c.started ? "Stop Remote Display" : "Start Remote Display");
    EXPECT_EQ(keyPollEnabled(), c.started);
    if (c.started) {
      EXPECT_EQ(currentScreen, 8);  // no calibration check yet: the calibration screen
      EXPECT_FALSE(window->TabStrip1->isEnabled());
    } else {
      EXPECT_TRUE(motorSent("PK RESET")) << machine->motor().commandLog().back();
    }
    dialogs().verifyAndReset();
    // Undone here and not left to TearDown, because the next case connects a new board and needs
    // polling off, the display off and the old window gone before its devices are closed.
    setKeyPollEnabled(false);
    remoteDisplayOn = 0;
    window.reset();
    closeDevices();
  }
  kpScreens = {};
}

// The first close is refused and only ends the remote display, giving back the tabs and the Start
// text. Not until the second close does the window go.
TEST_F(MachineWindow, CloseWhileTheRemoteDisplayRunsOnlyLeavesIt) {
  connect(10);
  open();
  window->show();
  window->btnStart_Click();
  ASSERT_EQ(remoteDisplayOn, 1);
  EXPECT_FALSE(window->close());
  EXPECT_EQ(remoteDisplayOn, 0);
  EXPECT_FALSE(keyPollEnabled());
  EXPECT_EQ(window->btnStart->text(), "Start Remote Display");
  EXPECT_TRUE(window->TabStrip1->isEnabled());
  // Any screen other than the idle one, so that the last check proves the close itself reset it.
  currentScreen = 12;
  EXPECT_TRUE(window->close());
  EXPECT_EQ(currentScreen, kIdleScreen);  // no key reaches the closed window
}

TEST_F(MachineWindow, AfterManualStitchingTheViewIsLaidOutAroundTheTracedPath) {
  writeMailPattern();
  connect(22);
  open();
  const Picture& view = window->picStitchPrep->picture();
  const double loadedScaleWidth = view.ScaleWidth;
  // One encoder count to the inch, so the positions in the events below can be read as inches.
  // Three points give two rows that join, hence one section.
  encoderCountsPerInch = {1, 1};
  initStitchingScreen();
  for (const auto& [x, y] : {std::pair{"10", "20"}, std::pair{"30", "20"}, std::pair{"30", "50"}}) {
    handleManualEvent(1, x, y);
  }
  exitManualMode();
  ASSERT_EQ(flatLineCount, 2);
  EXPECT_EQ(sectionCount, 1);
  EXPECT_EQ(view.ScaleWidth, loadedScaleWidth);  // redrawn in the layout it had

  exitFrontPanel();
  EXPECT_EQ(machineViewMode, 2);
  // Extents (10, 20)-(30, 50) widened by half an inch, with a margin of 5 % of the width.
  EXPECT_DOUBLE_EQ(view.ScaleLeft, 9.5 - 1.05 / 2);
  // The half inch on each side makes the 20 x 30 path 21 x 31. The margin is 5 % of the width,
  // 1.05, in both directions, and half of it lies before the top edge: 19.5 - 0.525 = 18.975.
  EXPECT_DOUBLE_EQ(view.ScaleTop, 19.5 - 1.05 / 2);
  EXPECT_DOUBLE_EQ(view.ScaleWidth, 21 + 1.05);
  EXPECT_DOUBLE_EQ(view.ScaleHeight, 31 + 1.05);
  EXPECT_NEAR(static_cast<double>(window->picStitchPrep->width()) / window->picStitchPrep->height(),
              21.0 / 31, 0.01);
  EXPECT_DOUBLE_EQ(outputAreaWidth, 20);
  EXPECT_DOUBLE_EQ(outputAreaHeight, 30);
  // Measured from the corner of the path's extents, not from the encoders' zero: half of 20 and
  // half of 30. In encoder positions the middle would be (20, 35).
  EXPECT_DOUBLE_EQ(outputCentreX, 10);
  EXPECT_DOUBLE_EQ(outputCentreY, 15);
  // The Block Corner placement puts a corner of the traced path's extents on the marked point.
  EXPECT_DOUBLE_EQ(machineOutputExtents.offsetX, 10);
  EXPECT_DOUBLE_EQ(machineOutputExtents.offsetY, 15);
  EXPECT_DOUBLE_EQ(machineOutputExtents.width, 20);
  EXPECT_DOUBLE_EQ(machineOutputExtents.height, 30);

  // A window opened on a received pattern lays it out as received.
  window.reset();
  writeMailPattern();
  open();
  EXPECT_EQ(machineViewMode, 0);
  // These globals are not reset in TearDown, so the test puts them back itself.
  manualModeUsed = 0;
  encoderCountsPerInch = {};
  outputAreaWidth = outputAreaHeight = outputCentreX = outputCentreY = 0;
  machineOutputExtents = {};
}

// Help > Machine Help opens the machine side's topic, from which the viewer's list leads to
// the others; the topics menu offers them too.
TEST_F(MachineWindow, HelpMenuReachesTheMachineTopics) {
  std::filesystem::copy(installedProgramTemplate() / "help", programFolder() / "help",
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  open();
  window->mnuMachineHelp->trigger();
  const frmHelpViewer* viewer = helpViewerWindow();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->currentTopic().filename().string(), "Using the Machine.html");
  std::vector<std::string> listed;
  for (int i = 0; i < viewer->lstTopics->count(); ++i) {
    listed.push_back(viewer->lstTopics->item(i)->text().toStdString());
  }
  std::vector<std::string> offered;
  // Set up before the menu is triggered, because the modal window holds up the trigger call until
  // it closes. The hook notes the visible buttons and then closes the window, which lets the test
  // go on.
  onModalShown("frmHelpMenu", [&](QWidget& shown) {
    for (const QPushButton* button : static_cast<frmHelpMenu&>(shown).helpButton) {
      if (!button->isHidden()) offered.push_back(button->text().toStdString());
    }
    shown.close();
  });
  window->mnuccHelp->trigger();
  // The hook refers to the local list offered and must not outlive this test. The viewer can be
  // closed next, since its topics were copied as strings.
  clearModalHooks();
  closeHelpViewer();
  for (const char* topic : {"Calibrating the Sewing Area", "Placement Methods",
                            "Sewing a Pattern", "Stopping and Resuming", "Front Panel Keys",
                            "Virtual Front Panel"}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), topic), listed.end()) << topic;
    EXPECT_NE(std::find(offered.begin(), offered.end(), topic), offered.end()) << topic;
  }
}

TEST_F(MachineWindow, ExportKeepsTheWindowsPattern) {
  open();
  dialogs().expectMessage("Nothing to Export", msgbox::kOk, "There is currently nothing to export");
  int shown = 0;
  // Stands in for the import/export window and overwrites the global rows as that one does.
  // Afterwards the machine window must have its own three rows and two sections back. With no
  // pattern loaded the hook must not be called at all.
  handOverWindows.showImportExport = [&] {
    ++shown;
    clearFlatLines();  // the import/export window reads its own rows
    addFlatLine(9, 9, 8, 8, 0);
  };
  window->exportMailSegments();
  EXPECT_EQ(shown, 0);
  writeMailPattern();
  window.reset();
  open();
  window->exportMailSegments();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(mailBox.tu, "EXPORT");
  EXPECT_EQ(flatLineCount, 3);
  EXPECT_EQ(flatLines(3).x2, 6);
  EXPECT_EQ(sectionCount, 2);
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

// The walk handles events while it runs, so the timer below fires inside the Animate click. A
// close asked for then is refused at first, ends the walk, and is carried out later from the event
// loop.
TEST_F(MachineWindow, AnimatedWalkKeepsMenusOffAndAClosePutsItDownFirst) {
  clearFlatLines();
  for (int r = 0; r < 20; ++r) addFlatLine(r, 0, r + 1, 0, 1);
  for (int r = 0; r < 20; ++r) addFlatLine(r, 5, r + 1, 5, 2);
  ASSERT_FALSE(mailBox.writeMailSegFile(flatLines, flatLineCount).empty());
  clearFlatLines();
  open();
  window->show();
  ASSERT_EQ(sectionCount, 2);
  window->chkTrimCheck->setChecked(true);
  window->sldAnimate->setValue(1);

  // All start as true, so a timer that never fired during the walk would fail the checks for false
  // below.
  bool menusOnDuringWalk = true, controlsOnDuringWalk = true, closedAtOnce = true;
  Timer during;
  during.setInterval(1);
  during.setSingleShot(true);
  during.onTick([&] {
    menusOnDuringWalk = window->menuBar->isEnabled();
    controlsOnDuringWalk = window->fraKtControls->isEnabled();
    closedAtOnce = window->close();
  });
  during.setEnabled(true);
  window->btnAnimate->click();

  EXPECT_FALSE(menusOnDuringWalk);
  EXPECT_FALSE(controlsOnDuringWalk);
  EXPECT_FALSE(closedAtOnce);
  // The walk ended before the break question: the pattern is as it was.
  EXPECT_EQ(sectionCount, 2);
  EXPECT_EQ(flatLineCount, 40);
  EXPECT_TRUE(window->menuBar->isEnabled());
  EXPECT_TRUE(window->fraKtControls->isEnabled());
  EXPECT_EQ(sectionMouseOn, 1);
  // Lets the event loop run, without which the postponed close would not take place.
  runFor(200);
  EXPECT_FALSE(window->isVisible()) << "the close goes on once the walk has ended";
}

TEST_F(MachineWindow, OptimizeButtonsAndLabelClickEditTheSections) {
  writeMailPattern();
  open();
  window->cmdOptimize[1]->click();  // Remove All Trim Lines
  // Dropping the trim joins the sections with a new row from (2, 2) to (4, 0): three rows become
  // four, and two sections one.
  EXPECT_EQ(sectionCount, 1);
  EXPECT_EQ(flatLineCount, 4);

  window.reset();
  writeMailPattern();
  open();
  window->cmdOptimize[0]->click();  // Reverse All
  // Reversing turns both the order and the direction of the rows: the old end at x = 6 now starts
  // the pattern and the old start at x = 0 ends it.
  EXPECT_EQ(flatLines(1).x1, 6);
  EXPECT_EQ(flatLines(3).x2, 0);

  // A label click through the view's hook renumbers and advances the target label.
  const PatternExtents& second = patternSections(2);
  // Copied out before the click, because renumbering changes what section 2 is.
  const double x = second.cx, y = second.cy;
  ASSERT_EQ(findSectionAtPoint(x, y), (SectionHit{kHitLabel, 2}));
  ASSERT_TRUE(machineWindowHooks.sectionClick);
  machineWindowHooks.sectionClick(x, y);
  EXPECT_EQ(window->lblSectNumber->text(), "2");
  // After the reversal section 2 was the former first one, running from (2, 2) back to (0, 0). The
  // click gave it the target number 1, so its start now opens the pattern.
  EXPECT_EQ(flatLines(1).x1, 2);
  EXPECT_EQ(flatLines(1).y1, 2);
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

// With the simulated boards' panel beside it, the machine window leaves the panel its room: on
// a 1280 x 800 screen and on a 1920 x 1080 screen at 1.5 (1280 x 720 pixels of layout, less a
// desktop panel) the remote display's view, band and warning stay on the screen, inside the
// window and clear of the panel, for wide, square and tall sewing areas.
TEST_F(MachineWindow, RemoteDisplayLeavesTheVirtualPanelItsRoom) {
  startSimMachine({});
  frmVirtualPanel panel(machine);
  panel.adjustSize();
  const QSize panelFrame = panel.size().grownBy(kAssumedWindowFrame);
  open();
  const QSize warning = window->lblPlacementWarning->size();
  machineWindowNeighbour.width = panelFrame.width() + kVirtualPanelGap;
  const QRect screens[] = {{0, 0, 1280, 800}, {0, 0, 1280, 720}, {0, 32, 1280, 688}};
  // The negative pair checks that the direction in which an area was measured does not upset the
  // layout.
  const QSizeF areas[] = {{79, 36}, {1, 1}, {120, 30}, {30, 90}, {-79, -36}};
  for (const QRect& screen : screens) {
    for (const QSizeF& area : areas) {
      SCOPED_TRACE(std::to_string(screen.height()) + " " + std::to_string(area.width()) + " x " +
                   std::to_string(area.height()));
      const std::optional<RemoteDisplayPlaces> places =
          remoteDisplayPlaces(machineWindowScreen(screen), warning, area.width(), area.height());
      ASSERT_TRUE(places);
      const QRect place = placeVirtualPanel(screen, panelFrame, places->frame,
                                            {places->view, places->band, places->warning});
      EXPECT_TRUE(screen.contains(place));
      EXPECT_TRUE(screen.contains(places->frame));
      for (const QRect& part : {places->view, places->band, places->warning}) {
        EXPECT_TRUE(places->client.contains(part));
        EXPECT_FALSE(part.intersects(place));
      }
      // QRect's right() is the last pixel inside the rectangle, so 1 is added to reach the first
      // one beyond the frame before the gap is counted.
      EXPECT_EQ(place.left(), places->frame.right() + 1 + kVirtualPanelGap);  // beside it
    }
  }
  machineWindowNeighbour = {};
}

// The window tells the panel where its parts stand after each layout, and leaving the remote
// display brings its normal layout back.
TEST_F(MachineWindow, NormalLayoutComesBackAfterTheRemoteDisplay) {
  std::vector<std::pair<QRect, std::vector<QRect>>> told;
  machineWindowNeighbour.width = 100;
  // Holds a reference to the local list told, so the neighbour is cleared at the end of the test,
  // before told goes away.
  machineWindowNeighbour.laidOut = [&told](const QRect& frame, const std::vector<QRect>& parts) {
    told.emplace_back(frame, parts);
  };
  writeMailPattern();
  connect(10);
  open();
  ASSERT_EQ(told.size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(told[0].first.right(), screen.right() - 100);  // the panel's room kept
  const QRect normal = window->geometry();
  const QRect normalView = window->picStitchPrep->geometry();

  // Gives the sewing area a size directly in place of a calibration. The remote layout is then
  // built by the window's own calls, without pressing Start.
  sewingAreaWidth = 79;
  sewingAreaHeight = 36;
  window->remoteDisplayOnLayout();
  window->showWizardInstructions();
  window->layoutRemoteDisplay();
  ASSERT_EQ(told.size(), 2u);
  // The parts where they stand in the window, its frame taken as the one assumed.
  const QPoint client = told[1].first.topLeft() + QPoint(kAssumedWindowFrame.left(), kAssumedWindowFrame.top());
  EXPECT_EQ(told[1].second, (std::vector<QRect>{window->picStitchPrep->geometry().translated(client),
                                                window->fraKtWizInst->geometry().translated(client),
                                                window->lblPlacementWarning->geometry().translated(client)}));
  // The window itself is never shown here, so isVisible would be false for each part; isVisibleTo
  // asks whether it would appear along with the window.
  EXPECT_FALSE(window->fraKtControls->isVisibleTo(window.get()));
  EXPECT_NE(window->geometry(), normal);

  exitFrontPanel();
  EXPECT_EQ(window->geometry(), normal);
  EXPECT_EQ(window->picStitchPrep->geometry(), normalView);
  EXPECT_TRUE(window->fraKtControls->isVisibleTo(window.get()));
  EXPECT_FALSE(window->fraKtWizInst->isVisibleTo(window.get()));
  // Going back to the normal layout is told as well, which makes three: load, remote display and
  // return.
  EXPECT_EQ(told.size(), 3u);
  sewingAreaWidth = sewingAreaHeight = 0;
  machineWindowNeighbour = {};
}

}  // namespace
}  // namespace farnolia
