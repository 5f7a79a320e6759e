/*
 * Drives a program start and a quit from end to end, with the machine link and the main window
 * step replaced by functions the tests supply. Machine control is chosen through the saved
 * preferences, the link steps decide whether opening the boards succeeds, and scripted dialogs
 * answer the questions that follow. A start is judged by its result, the window it leaves and the
 * dialogs asked; a quit by its return value and by whether and when the boards are closed. The
 * link steps, the quilt and the dialog script are global, so tests set them before each run.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "documents/stacker.h"
#include "documents/undo_snapshots.h"
#include "machinewindow/machine_busy.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "quilt/block_grid.h"
#include "quilt/frm_farnolia.h"
#include "quilt/quilt.h"
#include "shell/frm_splash.h"
#include "shell/preferences.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConnectTitle = "Farnolia";

// Holds the main window that a start creates, so that a test can look at it after startProgram has
// returned.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(programFolder() / "supt");
    fs::create_directories(programFolder() / "supt" / "Preferences");
    machineLinkSteps = {};
  }
  // The steps a test installs capture its local variables by reference, so they must not outlive
  // it.
  void TearDown() override { machineLinkSteps = {}; }

  // The setting is the reverse of the argument: on stores a bypass of 0. It is saved to the file
  // as well as set in memory. A failed assertion here leaves only this helper, not the calling
  // test.
  static void setMachineControl(bool on) {
    MOTIONCONTROLBYPASS = on ? 0 : 1;
    ASSERT_TRUE(writePreferences("Preferences"));
    // With machine control on, the driver is already installed.
    fs::create_directories(programFolder() / "supt" / "ftdi");
    std::ofstream(programFolder() / "supt" / "ftdi" / "DriverLoaded.txt") << "Drivers Loaded";
  }

  StartResult start() {
    StartupSteps steps;
    steps.initMainWindow = [this] {
      // Looked at before the window is built, because the splash is expected to be gone once the
      // start has finished.
      splashUpDuringSetUp = splashWindow() != nullptr && splashWindow()->isVisible();
      // On a second start in one test the new window is built before the old one is destroyed.
      window = std::make_unique<frmFarnolia>();
      window->initMainWindow();
    };
    return startProgram(steps);
  }

  std::unique_ptr<frmFarnolia> window;
  bool splashUpDuringSetUp = false;
};

TEST_F(StartupTest, BypassedStartReachesTheMainWindowWithTheDefaultQuiltAndOneSnapshot) {
  setMachineControl(false);
  ASSERT_EQ(start(), StartResult::Running);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle().toStdString(), "Farnolia V-- - Motion Control Bypassed");
  EXPECT_EQ(theQuilt.Rows, 5);
  EXPECT_EQ(theQuilt.Columns, 5);
  EXPECT_EQ(theQuilt.BlockWidth, 8.0f);
  EXPECT_EQ(theQuilt.BlockHeight, 8.0f);
  // One snapshot means the stack pointer is at 1 and file 1 exists without a file 2.
  EXPECT_EQ(quiltUndoStack.stackPointer(), 1);
  EXPECT_TRUE(fs::exists(quiltUndoPath(1)));
  EXPECT_FALSE(fs::exists(quiltUndoPath(2)));
  EXPECT_EQ(sewModelCode, "0");
  EXPECT_TRUE(berninaStartPending);
  EXPECT_TRUE(splashUpDuringSetUp);
  // Both a destroyed splash and a hidden one count as gone.
  EXPECT_EQ(splashWindow() == nullptr || !splashWindow()->isVisible(), true);
  EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(StartupTest, NoBoardsAsksOnceAndOkTriesOnceMoreWithoutTheFirmwareCheck) {
  struct Row {
    int answer;
    StartResult result;
    int openings;
  };
  // OK leads to a second opening, which fails too, and the program still runs; Cancel ends it
  // after the first. One message is expected either way, so the second failure is not reported.
  for (const Row& row : {Row{msgbox::kOk, StartResult::Running, 2},
                         Row{msgbox::kCancel, StartResult::EndProgram, 1}}) {
    SCOPED_TRACE(row.openings);
    setMachineControl(true);
    int openings = 0;
    int firmwareChecks = 0;
    // What the "no devices" link answers, counted.
    machineLinkSteps.openDevice = [&openings] {
      ++openings;
      return -1;
    };
    machineLinkSteps.runFirmwareLoader = [&firmwareChecks] { ++firmwareChecks; };
    // The answer has to be scripted before the start, since the box is asked while startProgram is
    // still running.
    dialogs().expectMessage(kConnectTitle, row.answer, connectFailureText());
    // A window left from the OK row would make the Cancel row look as if it had reached the main
    // window.
    window.reset();
    EXPECT_EQ(start(), row.result);
    EXPECT_EQ(openings, row.openings);
    EXPECT_EQ(firmwareChecks, 0);
    EXPECT_EQ(sewModelCode, "-999");
    EXPECT_EQ(window != nullptr, row.result == StartResult::Running);
    EXPECT_EQ(dialogs().messageTitles(), std::vector<std::string>{kConnectTitle});
    dialogs().verifyAndReset();
  }
}

TEST_F(StartupTest, TheDefaultLinkFindsNoBoardsAndASuccessfulOpeningRunsTheFirmwareCheck) {
  setMachineControl(true);
  dialogs().expectMessage(kConnectTitle, msgbox::kOk);
  // SetUp cleared the link steps, so this start uses the default link, which reports -1.
  EXPECT_EQ(start(), StartResult::Running);
  EXPECT_EQ(ftStatus, -1);
  // Clears the first start's message, so that the empty list at the end speaks for the second
  // start alone.
  dialogs().verifyAndReset();

  int firmwareChecks = 0;
  // A status of 0 means the boards opened; with it the firmware check runs once and nothing is
  // asked.
  machineLinkSteps.openDevice = [] { return 0; };
  machineLinkSteps.runFirmwareLoader = [&firmwareChecks] { ++firmwareChecks; };
  EXPECT_EQ(start(), StartResult::Running);
  EXPECT_EQ(firmwareChecks, 1);
  EXPECT_TRUE(dialogs().asked().empty());
}

// A folder whose lock file cannot be made (here no room for it, as on a full disk or a read-only
// folder) is used all the same; the user is told so in a message box, once, not only on the
// terminal: another copy started on the folder would not be stopped.
TEST(ProgramFolderNoteTest, AFolderThisCopyCannotHoldIsToldOnceInAMessageBox) {
  const TempFolder home;
  const TempFolder emptyTemplate;
  ProgramFolderHold hold;
  {
    // The limit applies only within this block, so the lock file cannot be written during the
    // preparation while the message part below runs without it.
    const FileSizeLimit noRoom(0);
    // An empty result means no error: the folder is accepted although the hold was not obtained,
    // and the reason goes into the note.
    ASSERT_EQ(prepareProgramFolder(home / "H", emptyTemplate.path(), hold, &programFolderNote), "");
  }
  ASSERT_FALSE(hold.held());
  dialogs().expectWarning("Farnolia");
  tellProgramFolderNote();
  tellProgramFolderNote();
  // Asserted, not just expected, because the next line reads element 0.
  ASSERT_EQ(dialogs().asked().size(), 1u);
  const std::string& told = dialogs().asked()[0].prompt;
  EXPECT_NE(told.find("Cannot make the lock file " + (home / "H" / kProgramFolderLockName).string()),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("Another copy of Farnolia started on this folder will not be stopped."),
            std::string::npos)
      << told;
}

TEST(ConnectFailureTextTest, EightLinesJoinedByCrLf) {
  EXPECT_EQ(connectFailureText(),
            "Unable to Connect to Kestrava\r\n\r\nTo Connect...\r\n  1. Power cycle the "
            "carriage\r\n  2. Click Cancel\r\n  3. Re-start Farnolia\r\n\r\nOr, click OK to "
            "continue to Farnolia.");
}

class QuitTest : public StartupTest {};

TEST_F(QuitTest, TheSaveQuestionComesBeforeTheBoardsCloseAndCancelKeepsThemOpen) {
  struct Row {
    bool withPattern;
    std::optional<int> answer;  // none: no question
    bool ends;
  };
  // A pattern on a block brings the question. No goes on to quit, Cancel stops it, and without a
  // pattern nothing is asked.
  const Row rows[] = {{false, std::nullopt, true},
                      {true, msgbox::kNo, true},
                      {true, msgbox::kCancel, false}};
  setMachineControl(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer.value_or(0));
    theQuilt.Rows = 2;
    theQuilt.Columns = 2;
    blockGrid(1, 1).Pattern = row.withPattern ? "star.tpf" : "";
    // Stores how many questions had been asked at each closing. {1} proves the question came
    // first, {0} that there was none, and an empty list that the boards stayed open.
    std::vector<std::size_t> questionsWhenClosed;
    machineLinkSteps.closeDevices = [&questionsWhenClosed] {
      questionsWhenClosed.push_back(dialogs().asked().size());
    };
    if (row.answer) dialogs().expectMessage("Save Quilt Reminder", *row.answer);
    EXPECT_EQ(quitProgram(), row.ends);
    const std::size_t questions = row.answer ? 1 : 0;
    EXPECT_EQ(dialogs().asked().size(), questions);
    EXPECT_EQ(questionsWhenClosed,
              row.ends ? std::vector<std::size_t>{questions} : std::vector<std::size_t>{});
    dialogs().verifyAndReset();
  }
}

// A quit while the machine works stops it and is refused. No message comes while it works
// (the run that stops waits under the quit): one message, however many quits were asked, once
// it stands, or once 10 s have passed without it standing.
TEST_F(QuitTest, WhileTheMachineWorksAQuitStopsItAndTellsOnceItStands) {
  setMachineControl(true);
  bool closed = false;
  machineLinkSteps.closeDevices = [&closed] { closed = true; };
  useFakeClock(true);
  // Pumps events until the clock has moved on by the given time, so that whatever the quit left
  // waiting gets its turn. The loop ends only because the fake clock advances along the way.
  const auto runFor = [](std::int64_t ms) {
    const std::int64_t until = tickCount() + ms;
    while (tickCount() < until) pumpEvents();
  };
  struct Row {
    std::int64_t stopsAfterMs;
    const char* message;
  };
  // 300 ms falls within the 10 s wait and 12000 ms beyond it, so in the second row the message
  // comes while the machine is still busy.
  const Row rows[] = {
      {300, "The machine was stopped for the quit: the carriage stands and the sewing head is "
            "off. Quit again to leave the program."},
      {12000, "The machine did not stop for the quit. Stop it from the display board (or switch "
              "it off), then quit again."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stopsAfterMs);
    // The machine counts as working for as long as this object lives; a pointer lets the row end
    // it in the middle.
    auto running = std::make_unique<MachineBusyScope>();
    EXPECT_FALSE(quitProgram());
    EXPECT_TRUE(machineStopRequested());
    runFor(100);
    // A second quit during the same stop is refused as well and must not add a message of its own.
    EXPECT_FALSE(quitProgram());
    EXPECT_TRUE(dialogs().asked().empty());
    dialogs().expectMessage(kConnectTitle, msgbox::kOk, row.message);
    // 100 ms have already passed, so the machine stands stopsAfterMs after the first quit.
    runFor(row.stopsAfterMs - 100);
    running.reset();
    // Leaves time for the message of the first row to appear, and for a second one to show itself
    // if both quits caused one.
    runFor(1000);
    EXPECT_EQ(dialogs().asked().size(), 1u);
    dialogs().verifyAndReset();
  }
  useFakeClock(false);
  EXPECT_FALSE(closed);
  // A single block without a pattern keeps the save question away, so the last quit tests only
  // that the boards are closed once the machine is idle.
  theQuilt.Rows = 1;
  theQuilt.Columns = 1;
  blockGrid(1, 1).Pattern.clear();
  EXPECT_TRUE(quitProgram());
  EXPECT_TRUE(closed);
}

TEST_F(QuitTest, MachineControlOffClosesNothing) {
  setMachineControl(false);
  bool closed = false;
  machineLinkSteps.closeDevices = [&closed] { closed = true; };
  theQuilt.Rows = 1;
  theQuilt.Columns = 1;
  blockGrid(1, 1).Pattern.clear();
  // With motion control bypassed the quit still succeeds, but the closing step is not called.
  EXPECT_TRUE(quitProgram());
  EXPECT_FALSE(closed);
}

}  // namespace
}  // namespace farnolia
