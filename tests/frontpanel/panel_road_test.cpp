// The whole road of a quilting job on the simulated boards, driven only by keys of the display
// board: the machine window with a pattern of three sections, Start Remote Display, the
// calibration with the carriage pushed by hand, a Block placement with its side screens, the
// sewing options, going to the start, sewing with trim pause (bobbin detour at a trim), a stop
// by key and the resume, the done screen, manual stitching and leaving the remote display.

#include <QPushButton>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontpanel/manual_stitching.h"
#include "frontpanel/panel_diagnostics.h"
#include "frontpanel/panel_keys.h"
#include "frontpanel/panel_navigation.h"
#include "machinewindow/frm_kestrava.h"
#include "machinewindow/machine_window_hooks.h"
#include "pattern/flat_lines.h"
#include "platform/clock.h"
#include "sewing/placement_session.h"
#include "sewing/sewing_head.h"
#include "sewing/sewing_trace.h"
#include "sewing/sewing_fixture.h"
#include "shell/branding.h"
#include "shell/mail_box.h"

namespace farnolia {
namespace {

// Without the padding of a centred line (blanks, and the board's half-blank "~").
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" ~");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One key press on the shown screen and what must follow: the screen and its title on the board.
struct Step {
  int key;
  int screen;
  const char* title;
};

class PanelRoad : public SewingOnSim {
 protected:
  void SetUp() override {
    SewingOnSim::SetUp();
    // The product's name stands in the titles of the main and placement menus.
    savedBrandingTitle = brandingTitle;
    brandingTitle = "Farnolia";
    ASSERT_EQ(loadScreenFolder(installedProgramTemplate() / "supt" / "Resources").loaded, 54);
    installPlacementSession();
    installSewingTrace();
    installSewingHead();
    installPanelKeys();
    installPanelDiagnostics();
    installPanelNavigation();
    installManualStitching();
    installMachineWindow();
    const std::filesystem::path supt = installedProgramTemplate() / "supt";
    std::filesystem::create_directories(programFolder() / "supt" / "Preferences");
    std::filesystem::create_directories(programFolder() / "tmp");
    std::filesystem::copy(supt / "ktPlacementPics", programFolder() / "supt" / "ktPlacementPics",
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
    mailBox.deleteMailSegFile();
  }

  void TearDown() override {
    script.reset();
    window.reset();
    machineWindowHooks = {};
    thePlotObject.clearDestObj();
    thePlotObject.Init();
    clearFlatLines();
    brandingTitle = savedBrandingTitle;
    SewingOnSim::TearDown();
  }

  // The machine window opened on three lines apart from each other (three sections, two trims),
  // handed over as the quilt window does, with the boards connected.
  void openMachineWindow() {
    connect(22);
    // What a full start reads from its test move on this board: the jogs check the carriage's
    // arrival by the encoders, through the calibrated scale.
    motorFineScale = 1;
    std::filesystem::copy_file(installedProgramTemplate() / "supt" / "auxfiles" / "Machines.xml",
                               programFolder() / "supt" / "auxfiles" / "Machines.xml",
                               std::filesystem::copy_options::overwrite_existing);
    clearFlatLines();
    addFlatLine(0, 0, 3, 0, 7);
    addFlatLine(0, 1, 3, 1, 7);
    addFlatLine(0, 2, 3, 2, 7);
    ASSERT_FALSE(mailBox.writeMailSegFile(flatLines, flatLineCount).empty());
    clearFlatLines();
    window = std::make_unique<frmKestrava>();
    window->Form_Load();
  }

  std::string boardTitle() { return trimmed(machine->display().screen().title); }
  std::string boardFooter() { return trimmed(machine->display().screen().footer); }
  std::string keyLabel(int key) {
    const SimKeyLabel& label = machine->display().screen().keys[static_cast<std::size_t>(key - 1)];
    return trimmed(label.lines[0]) + " " + trimmed(label.lines[1]);
  }

  // Presses the keys in turn; after each, the screen and title the table leads to.
  void walk(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE("key " + std::to_string(step.key) + " -> screen " +
                   std::to_string(step.screen));
      const int from = currentScreen;
      press(step.key);
      EXPECT_EQ(currentScreen, step.screen) << "from screen " << from;
      EXPECT_EQ(boardTitle(), upper(step.title)) << "from screen " << from;
    }
  }

  // The carriage pushed by hand to (x, y) inches from the calibrated origin.
  void carriageTo(double x, double y) {
    const std::array<double, 2> at = machine->motor().positionInches();
    push(x + kOrigin - at[0], y + kOrigin - at[1]);
  }

  // Work done on the clock while a key action runs its own loop (sewing, recording): each
  // tick takes the next piece when its condition holds.
  struct Cue {
    std::function<bool()> ready;
    std::function<void()> work;
  };
  void cueDuringKeys(std::vector<Cue> cues) {
    pending.assign(cues.begin(), cues.end());
    script = std::make_unique<Timer>();  // made here: the fake clock is on by now
    script->setInterval(50);
    script->onTick([this] {
      if (pending.empty()) {
        script->setEnabled(false);
        return;
      }
      if (pending.front().ready && !pending.front().ready()) return;
      const Cue cue = pending.front();
      pending.pop_front();
      cue.work();
    });
    script->setEnabled(true);
  }

  std::vector<std::string> sewnStitches() {
    std::vector<std::string> sewn;
    for (const std::string& line : machine->motor().sewnLog()) {
      if (line.rfind("sew ", 0) == 0) sewn.push_back(line);
    }
    return sewn;
  }
  static std::vector<std::string> stitchTableAsSewn() {
    std::vector<std::string> rows;
    for (std::int32_t i = 1; i <= lastStitch; ++i) {
      rows.push_back("sew " + std::to_string(sewStitchTable(i, 1)) + "," +
                     std::to_string(sewStitchTable(i, 2)) + " -> " +
                     std::to_string(sewStitchTable(i, 3)) + "," +
                     std::to_string(sewStitchTable(i, 4)));
    }
    return rows;
  }

  // Where the origin is set: 3 in up and left of where the carriage powers on (12, 12).
  static constexpr double kOrigin = 9;

  std::string savedBrandingTitle;
  std::unique_ptr<frmKestrava> window;
  std::unique_ptr<Timer> script;
  std::deque<Cue> pending;
};

TEST_F(PanelRoad, QuiltingJobFromTheIdleScreenToTheDoneScreenByKeys) {
  ASSERT_NO_FATAL_FAILURE(openMachineWindow());
  ASSERT_EQ(currentScreen, kIdleScreen);
  EXPECT_EQ(flatLineCount, 3);

  // Keys do nothing before the remote display starts.
  setKeyPollEnabled(true);
  press(1);
  press(8);
  EXPECT_EQ(currentScreen, kIdleScreen);
  EXPECT_TRUE(machine->display().frameLog().empty());

  // Start Remote Display: the area is not calibrated yet.
  window->btnStart->click();
  runFor(1000);
  ASSERT_EQ(currentScreen, kCalibrationScreen);
  EXPECT_EQ(boardTitle(), "CALIBRATE TOP");

  // Calibration: the top-left corner, then the bottom-right one, the carriage pushed by hand.
  push(-3, -3);
  walk({{1, 5, "Calibrate Bottom"}});
  push(27.3, 19.1);
  walk({{8, 12, "Farnolia"}});
  EXPECT_NEAR(sewingAreaWidth, 27.3, 0.01);
  EXPECT_NEAR(sewingAreaHeight, 19.1, 0.01);

  // The ruler from the main menu and back.
  walk({{2, 59, "Ruler: 11"}, {4, 12, "Farnolia"}});

  // Placement menu; the sewing options: trim pause on, tie-offs cycled to none, the stitch
  // settings and back.
  walk({{1, 22, "Farnolia Placement"}, {3, 27, "Sewing Options"}});
  const int trimPauseBefore = SewParameters.TrimPause;
  press(6);
  if (trimPauseBefore == 1) press(6);
  EXPECT_EQ(SewParameters.TrimPause, 1);
  EXPECT_EQ(currentScreen, 27);
  for (int i = 0; i < 6 && SewParameters.tieOffs != 0; ++i) press(2);
  EXPECT_EQ(SewParameters.tieOffs, 0);
  walk({{1, 48, "Stitch Settings"}, {4, 27, "Sewing Options"}, {4, 22, "Farnolia Placement"}});

  // Block with the Center fill; its options, margins, ruler and information, each back.
  walk({{1, 20, "Placement Method"}, {3, 24, "Block Fill"}, {1, 40, "Block"}});
  EXPECT_EQ(SewParameters.placementMethod, "Block");
  EXPECT_EQ(SewParameters.fillMethod, "Center");
  walk({{7, 72, "Size Options"},
        {1, 73, "Size Margins"},
        {4, 72, "Size Options"},
        {2, 74, "Ditch Margin"},
        {4, 72, "Size Options"},
        {5, 59, "Ruler: 11"},
        {4, 40, "Block"},
        {7, 72, "Size Options"},
        {7, 70, "Pattern Info"},
        {4, 40, "Block"}});

  // The four corners of the block marked with the carriage.
  for (const auto& [key, x, y] : {std::tuple{1, 2.0, 3.0}, {5, 10.0, 3.0}, {6, 10.0, 9.0},
                                  {2, 2.0, 9.0}}) {
    carriageTo(x, y);
    press(key);
    EXPECT_EQ(currentScreen, 40);
  }
  walk({{8, 17, "Ready"}, {4, 2, "Help"}, {4, 17, "Ready"}});

  // To the start of the pattern, with the bobbin level.
  walk({{6, 57, "At Start"}});
  ASSERT_GT(lastStitch, 20);
  EXPECT_NE(boardFooter().find("BOBBIN LEVEL"), std::string::npos) << boardFooter();
  const std::array<std::int64_t, 2> atStart = machine->motor().motorCounters();
  EXPECT_EQ(atStart[0], sewStitchTable(1, 1));
  EXPECT_EQ(atStart[1], sewStitchTable(1, 2));
  std::vector<std::int32_t> trims;
  for (std::int32_t i = 1; i <= lastStitch; ++i) {
    if (sewStitchTable(i, 5) < 0) trims.push_back(i);
  }
  ASSERT_EQ(trims.size(), 2u);
  machine->motor().clearLogs();

  // First section; the run pauses at its trim.
  walk({{8, 53, "Trim Pause"}});
  EXPECT_EQ(currentStitch, trims[0]);
  EXPECT_EQ(sewnStitches().size(), static_cast<std::size_t>(trims[0]));

  // The bobbin at the trim: away from the work and back to the trim pause.
  machine->display().clearLogs();
  walk({{3, 32, "Bobbin"}});
  int bobbinDrawn = 0;
  for (const std::string& frame : machine->display().frameLog()) {
    bobbinDrawn += frame.find(upper("Bobbin")) != std::string::npos && frame.rfind("HS", 0) == 0;
  }
  EXPECT_EQ(bobbinDrawn, 2);  // the action draws it and the handler draws it again
  const std::array<std::int64_t, 2> atTrim = machine->motor().motorCounters();
  walk({{8, 3, "Moved Away"}});
  EXPECT_NE(machine->motor().motorCounters(), atTrim);
  walk({{8, 53, "Trim Pause"}});
  runFor(20000);
  EXPECT_EQ(machine->motor().motorCounters(), atTrim);

  // On to the next section; a key stops the sewing in its middle.
  walk({{8, 52, "Section Start"}});
  const std::size_t sewnBefore = sewnStitches().size();
  std::string titleWhileSewing;
  cueDuringKeys({{[&] { return sewnStitches().size() >= sewnBefore + 5; }, [&] {
                    titleWhileSewing = boardTitle();
                    machine->display().pressKey(2);
                  }}});
  walk({{8, 19, "Sewing Stopped"}});
  EXPECT_EQ(titleWhileSewing, "SEWING");
  EXPECT_GT(resumeStitch, trims[0] + 1);
  EXPECT_LT(resumeStitch, trims[1]);

  // Resume: on to the second trim, then the last section to the done screen.
  walk({{7, 53, "Trim Pause"}, {8, 52, "Section Start"}, {8, 9, "Pattern Done"}});
  runFor(30000);
  // Every stitch exactly once, in order; the stop stood the carriage part way along one.
  int joined = 0;
  EXPECT_EQ(sewnWithStopsJoined(machine->motor().sewnLog(), stitchTableAsSewn(), &joined),
            stitchTableAsSewn());
  EXPECT_LE(joined, 1);
  EXPECT_TRUE(machine->motor().limitLog().empty());

  // Motors off to the main menu; manual stitching records a short path by hand.
  walk({{4, 12, "Farnolia"}, {5, 34, "Manual Stitching"}, {5, 34, "Manual Stitching"}});
  EXPECT_EQ(keyLabel(5), "Record: ON");
  const std::array<double, 2> from = machine->motor().positionInches();
  const auto recording = [&] { return machine->motor().recording(); };
  const auto pushBy = [&](double dx, double dy) {
    return [&, dx, dy] { machine->motor().pushCarriage(dx, dy); };
  };
  cueDuringKeys({{recording, pushBy(1, 0)},
                 {recording, pushBy(0, 1)},
                 {recording, pushBy(-1, 0)},
                 {recording, pushBy(0, -0.5)},
                 {{}, [&] { machine->display().pressKey(4); }},
                 {[&] { return currentScreen == 34; }, [&] { machine->display().pressKey(5); }}});
  walk({{8, 34, "Manual Stitching"}});
  EXPECT_EQ(keyLabel(5), "Record: OFF");
  EXPECT_FALSE(machine->motor().recording());
  EXPECT_EQ(tracePointCount, 4);  // the four positions the carriage was pushed to
  EXPECT_NEAR(machine->motor().positionInches()[1], from[1] + 0.5, 1e-3);
  walk({{4, 12, "Farnolia"}});
  EXPECT_EQ(flatLineCount, 3);  // the path between the four positions, now the pattern
  const struct {
    double dx, dy;
  } rows[] = {{0, 1}, {-1, 0}, {0, -0.5}};
  for (int row = 1; row <= 3; ++row) {
    EXPECT_NEAR(flatLines(row).x2 - flatLines(row).x1, rows[row - 1].dx, 0.01) << row;
    EXPECT_NEAR(flatLines(row).y2 - flatLines(row).y1, rows[row - 1].dy, 0.01) << row;
  }

  // Leaving the remote display: the idle screen, where keys do nothing.
  walk({{4, 58, "Remote Display Off"}});
  press(1);
  EXPECT_EQ(currentScreen, kIdleScreen);
}

}  // namespace
}  // namespace farnolia
