/*
 * Tests the USB driver check with shell scripts standing in for the installer under supt/ftdi in
 * the program folder. The fixture starts each of its tests without a supt folder and with a bypass
 * of 0, so a test adds just the files its case needs. checkUsbDriver then continues at once or
 * opens frmDriverLoad, where a modal hook presses the buttons; a good run leaves DriverLoaded.txt,
 * which lets the next check pass. Other tests drive the window directly, wait for a slow script on
 * the fake clock, and look up a bitmap path in a manifest without the fixture.
 */
#include "shell/usb_driver_check.h"

#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "shell/frm_driver_load.h"
#include "shell/preferences.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class DriverCheckTest : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    fs::remove_all(programFolder() / "supt");
    setBypass(0);
  }

  // Sets the global and saves it, because motionControlEnabled goes by the file. A failed ASSERT
  // leaves this helper only; the calling test goes on.
  static void setBypass(int bypass) {
    MOTIONCONTROLBYPASS = bypass;
    ASSERT_TRUE(writePreferences("Preferences"));
  }

  // A fake installer that notes how many arguments it got and exits with the code.
  void writeInstaller(const std::string& name, int exitCode) const {
    const fs::path script = ftdi / name;
    // The script writes its argument count beside itself, so the place of the file ran tells which
    // copy was started: supt/ftdi/ran or, for ../install.sh, supt/ran.
    writeFile(script, "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/ran\"\nexit " +
                          std::to_string(exitCode) + "\n");
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
  }

  void nameInstaller(const std::string& name) const {
    writeFile(ftdi / "driverFileName.txt", "<FILENAME>" + name + "</FILENAME>\r\n");
  }

  const fs::path ftdi = programFolder() / "supt" / "ftdi";
  const fs::path marker = programFolder() / "supt" / "ftdi" / "DriverLoaded.txt";
};

// What the window system does when the user clicks the close box.
void clickCloseBox(QWidget& window) {
  QCloseEvent closeBox;
  // windowHandle() is null until the native window exists, so the widget must have been shown.
  // sendEvent returns after delivery, so the caller can check visibility at once.
  QCoreApplication::sendEvent(window.windowHandle(), &closeBox);
}

// Serves as the modal hook. btnEnd stays disabled until btnLoad was pressed, so the clicks must
// keep this order; the cast throws for any other window.
void loadThenFinish(QWidget& shown) {
  auto& window = dynamic_cast<frmDriverLoad&>(shown);
  QTest::mouseClick(window.btnLoad, Qt::LeftButton);
  QTest::mouseClick(window.btnEnd, Qt::LeftButton);
}

TEST_F(DriverCheckTest, MotionControlFollowsTheBypassInThePreferencesFile) {
  for (int bypass : {1, 0}) {
    setBypass(bypass);
    MOTIONCONTROLBYPASS = 1 - bypass;  // what the file says wins
    EXPECT_EQ(motionControlEnabled(), bypass == 0) << "bypass " << bypass;
  }
}

TEST_F(DriverCheckTest, RunningWithoutBoardsTurnsMachineControlOffAndSkipsTheDriverWindow) {
  setBypass(0);
  machineBoardsPresent = false;
  EXPECT_FALSE(motionControlEnabled());
  EXPECT_EQ(checkUsbDriver(), DriverCheckResult::Continue);
  // The checks above are EXPECTs, which go on after a failure, so the flag is put back for later
  // tests either way.
  machineBoardsPresent = true;
}

TEST_F(DriverCheckTest, SimulatedBoardsNeedNoDriverWindow) {
  setBypass(0);
  usbAccessNeeded = false;
  EXPECT_TRUE(motionControlEnabled());
  EXPECT_EQ(checkUsbDriver(), DriverCheckResult::Continue);
  EXPECT_FALSE(fs::exists(marker));
  usbAccessNeeded = true;
}

TEST_F(DriverCheckTest, NoWindowWhenMachineControlIsOffOrTheMarkerExists) {
  struct Row {
    int bypass;
    bool marker;
  };
  // The fourth pair, bypass 0 without a marker, is the one that opens the window; the installer
  // cases cover it.
  for (const Row row : {Row{1, false}, Row{1, true}, Row{0, true}}) {
    SCOPED_TRACE("bypass " + std::to_string(row.bypass) + (row.marker ? " with marker" : ""));
    fs::remove(marker);
    if (row.marker) writeFile(marker, "Drivers Loaded 01/02/25\r\n");
    setBypass(row.bypass);
    // A driver window here would fail the test: no hook handles it.
    EXPECT_EQ(checkUsbDriver(), DriverCheckResult::Continue);
  }
}

struct InstallerCase {
  const char* name;
  std::optional<std::string> namedFile;  // FILENAME of driverFileName.txt; nullopt: no such file
  std::optional<int> exitCode;           // the fake installer in supt/ftdi; nullopt: none there
  bool markerWritten;
};

// The last three rows have a script that would exit 0, so starting it would have earned the marker
// they must not get.
const InstallerCase installerCases[] = {
    {"installer exits 0", "install.sh", 0, true},
    {"installer exits 1", "install.sh", 1, false},
    {"installer missing", "install.sh", std::nullopt, false},
    {"no driverFileName.txt", std::nullopt, 0, false},
    {"name leaves the folder", "../install.sh", 0, false},
    {"empty name", "", 0, false},
};

TEST_F(DriverCheckTest, TheMarkerIsWrittenOnlyWhenTheInstallerRanAndExitedZero) {
  onModalShown("frmDriverLoad", loadThenFinish);
  for (const auto& row : installerCases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(programFolder() / "supt" / "ftdi");
    fs::remove(programFolder() / "supt" / "install.sh");
    // Asks whether a code is given, not whether it is nonzero: 0 writes the scripts too.
    if (row.exitCode) {
      writeInstaller("install.sh", *row.exitCode);
      // This copy makes ../install.sh a real, runnable target, so a refusal cannot be mistaken for
      // a missing file.
      writeInstaller("../install.sh", *row.exitCode);
    }
    if (row.namedFile) nameInstaller(*row.namedFile);
    if (!row.markerWritten) dialogs().expectMessage("Driver Load", msgbox::kOk);

    EXPECT_EQ(checkUsbDriver(), DriverCheckResult::EndProgram);

    EXPECT_EQ(fs::exists(marker), row.markerWritten);
    // Follows success, not the start: with exit code 1 the script ran, yet this is false.
    EXPECT_EQ(driverInstallRan, row.markerWritten);
    EXPECT_FALSE(fs::exists(programFolder() / "supt" / "ran")) << "ran outside supt/ftdi";
    if (row.markerWritten) {
      EXPECT_EQ(readWholeFileForTest(ftdi / "ran"), "0\n") << "the installer got arguments";
      EXPECT_EQ(readWholeFileForTest(marker).rfind("Drivers Loaded ", 0), 0u);
      // Had the window opened again, the hook would have pressed its way to EndProgram.
      EXPECT_EQ(checkUsbDriver(), DriverCheckResult::Continue) << "the next start passes";
    }
    dialogs().verifyAndReset();
  }
}

TEST_F(DriverCheckTest, WindowLetsTheUserFinishOnlyAfterLoadingAndRefusesItsCloseBox) {
  writeFile(ftdi / "usbLoadInstructions.txt", "Plug in the machine.\r\nPress Load Drivers.\r\n");
  writeInstaller("install.sh", 0);
  nameInstaller("install.sh");
  frmDriverLoad window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Driver Load");
  EXPECT_EQ(window.txtInstructions->toPlainText(), "Plug in the machine.\nPress Load Drivers.\n");
  EXPECT_TRUE(window.btnLoad->isEnabled());
  EXPECT_FALSE(window.btnEnd->isEnabled());

  clickCloseBox(window);
  EXPECT_TRUE(window.isVisible()) << "the close box closed the window";

  QTest::mouseClick(window.btnLoad, Qt::LeftButton);
  EXPECT_TRUE(driverInstallRan);
  EXPECT_FALSE(window.btnLoad->isEnabled());
  EXPECT_TRUE(window.btnEnd->isEnabled());

  clickCloseBox(window);
  EXPECT_TRUE(window.isVisible());
  QTest::mouseClick(window.btnEnd, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(DriverCheckTest, MissingInstructionsStillLetTheUserGoOn) {
  frmDriverLoad window;
  EXPECT_NE(window.txtInstructions->toPlainText().indexOf("missing"), -1);
  EXPECT_TRUE(window.btnLoad->isEnabled());
}

TEST_F(DriverCheckTest, WaitingForAnInstallerEndsAtTheTimeOut) {
  const fs::path script = ftdi / "slow.sh";
  writeFile(script, "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
  // In steps of 100 ms the 250 ms limit is passed at the third, long before the script's 30 s.
  setFakePumpStepMs(100);
  std::string message;
  EXPECT_FALSE(runAndWait(script.string(), message, 250));
  EXPECT_EQ(message, "The process has timed out.");
}

// The entry is joined to the program folder with a separator, its backslashes turned round.
TEST(SewModelBitmap, ModelEntryOrDefaultInsideTheProgramFolder) {
  const std::string manifest =
      "<MANIFEST><SEWMODEL><DEFAULT>supt\\Resources\\head.bmp</DEFAULT>"
      "<22>supt/Resources/head22.bmp</22></SEWMODEL></MANIFEST>";
  const fs::path saved = programFolder();
  const fs::path home = "/opt/farnolia-home";  // as the program keeps it: no trailing separator
  setProgramFolder(home);
  EXPECT_EQ(sewModelBitmapPath(manifest, "22"), "/opt/farnolia-home/supt/Resources/head22.bmp");
  // 16 and -999 have no entry of their own and fall back to DEFAULT; an empty manifest gives an
  // empty path.
  EXPECT_EQ(sewModelBitmapPath(manifest, "16"), "/opt/farnolia-home/supt/Resources/head.bmp");
  EXPECT_EQ(sewModelBitmapPath(manifest, "-999"), "/opt/farnolia-home/supt/Resources/head.bmp");
  EXPECT_EQ(sewModelBitmapPath("", "22"), "");
  setProgramFolder(saved);
}

}  // namespace
}  // namespace farnolia
