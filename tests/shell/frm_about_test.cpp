/*
 * Builds the About box with machine control on or off and reads back the text of its labels, then
 * closes it through its OK button. What the box shows comes from global state: the saved
 * preferences, the flag for boards present, the version text and a replaceable board query. That
 * state has to be in place before a frmAbout is constructed, because the tests read the labels
 * straight after construction.
 */
#include "shell/frm_about.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <string>

#include "platform/modal.h"
#include "shell/branding.h"
#include "shell/preferences.h"
#include "shell/usb_driver_check.h"
#include "support/preferences_fixture.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

std::string textOf(const QLabel* label) { return label->text().toStdString(); }

// No two fields share a value, so a label filled from the wrong field fails its test. Model and
// version are joined without a space ("M7" and ".2" show as "M7.2"), date and time with one.
AboutBoardTexts sampleBoards() {
  AboutBoardTexts boards;
  boards.motorModel = "M7";
  boards.motorVersion = ".2";
  boards.motorDate = "250101";
  boards.motorTime = "10:00";
  boards.motorSerial = "S1";
  boards.motorComPort = "3";
  boards.displayModel = "D4";
  boards.displayVersion = ".1";
  boards.displayDate = "250202";
  boards.displaySerial = "S2";
  boards.displayComPort = "4";
  boards.loaderModel = "B1";
  boards.loaderVersion = ".0";
  boards.loaderDate = "240303";
  boards.loaderTime = "09:30";
  return boards;
}

class AboutBoxTest : public ::testing::Test {
 protected:
  // These are globals that outlive the test, so a flag or query left behind would change what the
  // next About box shows.
  void TearDown() override {
    forgetPreferences();
    machineBoardsPresent = true;
    setAboutBoardQuery({});
    versionText.clear();
  }
};

// Machine control on (boards present, not bypassed) or off, with the board query answering.
void setMachineControl(bool on) {
  // The defaults are loaded first because they would otherwise overwrite the bypass, which is then
  // saved so that the file and memory agree. A failed ASSERT_TRUE leaves this helper but not the
  // calling test.
  initPreferences();
  machineBoardsPresent = on;
  MOTIONCONTROLBYPASS = on ? 0 : 1;
  ASSERT_TRUE(writePreferences("Preferences"));
  // The query answers even with machine control off, so empty lines in that case come from the
  // setting and not from a lack of data.
  setAboutBoardQuery([] { return std::optional<AboutBoardTexts>(sampleBoards()); });
}

TEST_F(AboutBoxTest, WithMachineControlShowsTheBoards) {
  setMachineControl(true);
  versionText = "2.5.1";
  frmAbout about;
  EXPECT_EQ(about.windowTitle().toStdString(), "About Farnolia TM");
  EXPECT_EQ(textOf(about.VersionLabel), "Version 2.5.1");
  EXPECT_EQ(textOf(about.VersionNameLabel), "Farnolia");
  EXPECT_EQ(textOf(about.lblModel), "Motor Model #: M7.2");
  EXPECT_EQ(textOf(about.lblDate), "Firmware Date: 250101 10:00");
  EXPECT_EQ(textOf(about.lblSN), "Serial Number: S1");
  EXPECT_EQ(textOf(about.lblMotorPort), "Motor Port: 3");
  EXPECT_EQ(textOf(about.lblDispModel), "Diplay Model #: D4.1");
  EXPECT_EQ(textOf(about.lblDispDate), "Firmware Date: 250202");
  EXPECT_EQ(textOf(about.lblDispSN), "Serial Number: S2");
  EXPECT_EQ(textOf(about.lblDisplayPort), "Display Port: 4");
  EXPECT_EQ(textOf(about.lblBLmodel), "BootLoader: B1.0");
  EXPECT_EQ(textOf(about.lblBLdate), "BootLoader Date: 240303 09:30");
}

// Without machine control, or with boards that are not both open, no board line is filled.
TEST_F(AboutBoxTest, WithoutBoardsShowsEmptyMotorLinesAndDesignTexts) {
  for (bool machineControl : {false, true}) {
    SCOPED_TRACE(machineControl);
    setMachineControl(machineControl);
    // Must follow setMachineControl, which installs a query that answers. The empty optional
    // stands for boards that are not both open.
    if (machineControl) setAboutBoardQuery([] { return std::optional<AboutBoardTexts>(); });
    frmAbout about;
    for (const QLabel* label : {about.lblModel, about.lblDate, about.lblSN, about.lblMotorPort,
                                about.lblDisplayPort}) {
      EXPECT_EQ(textOf(label), "");
    }
    EXPECT_EQ(textOf(about.lblDispModel), "Display Model");
    EXPECT_EQ(textOf(about.lblDispDate), "Firmware Date");
    EXPECT_EQ(textOf(about.lblDispSN), "Serial number");
    EXPECT_EQ(textOf(about.lblBLmodel), "BootLoader: ");
    EXPECT_EQ(textOf(about.lblBLdate), "BootLoader Date");
  }
}

TEST_F(AboutBoxTest, OkClosesTheModalBox) {
  setMachineControl(false);
  bool shown = false;
  // Registered before the box is shown, since showAboutBox is modal and the click has to come from
  // inside it. The flag proves that the hook ran; otherwise its expectation could be skipped
  // unnoticed.
  onModalShown("frmAbout", [&shown](QWidget& window) {
    shown = true;
    static_cast<frmAbout&>(window).btnOK->click();
    EXPECT_FALSE(window.isVisible());
  });
  showAboutBox();
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace farnolia
