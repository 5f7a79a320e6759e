#include "frontpanel/front_panel.h"
#include "frontpanel/key_dispatch.h"
#include "frontpanel/screen_files.h"
#include "frontpanel/text_layout.h"
#include "machinelink/usb_boards.h"
#include "machinelink/wire_protocol.h"
#include "platform/program_folder.h"
#include "sim/frm_virtual_panel.h"
#include "sim_fixture.h"
#include "support/sim_machine_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QImage>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace farnolia {
namespace {

using VirtualPanelTest = SimFixture;

TEST_F(VirtualPanelTest, ClickingAKeySendsItsMessage) {
  frmVirtualPanel panel(machine);
  const FT_HANDLE display = openDisplay();
  QTest::mouseClick(panel.btnKey[2], Qt::LeftButton);
  QTest::mouseClick(panel.btnKey[7], Qt::LeftButton);
  EXPECT_EQ(readWaiting(display), std::string("\x04\x00\x80\x00", 4));
  FT_Close(display);
  QTest::mouseClick(panel.btnKey[0], Qt::LeftButton);
  EXPECT_EQ(panel.lblStatus->text().toStdString(), "Key 1: the display board is not open");
}

TEST_F(VirtualPanelTest, ShowsTheScreenAndTheCarriage) {
  frmVirtualPanel panel(machine);
  const FT_HANDLE display = openDisplay();
  for (const char* frame : {"DM00", "HS  QUILTING  ", "HK3NEEDLE   UP       1",
                            "HK5BACK            0", "FSPRESS A KEY", "BL1"}) {
    ASSERT_TRUE(sendFrame(display, frame));
  }
  panel.refresh();
  const auto& rows = panel.picDisplay->shownRows();
  EXPECT_EQ(rows[0].toStdString(), "  QUILTING          ");
  EXPECT_EQ(rows[8].toStdString(), "NEEDLE              ");  // key 3's rows, at the left
  EXPECT_EQ(rows[9].toStdString(), "UP                  ");
  EXPECT_EQ(rows[2].toStdString(), "           BACK     ");  // key 5's rows, at the right
  EXPECT_EQ(rows[3].toStdString(), std::string(20, ' '));
  EXPECT_EQ(rows[14].toStdString(), "PRESS A KEY         ");
  // Key 3 inverted: white on black; key 5 black on the red backlight.
  const QImage face = panel.picDisplay->grab().toImage();
  const QRect needle = panel.picDisplay->textRect(8, 0, 9);
  EXPECT_EQ(face.pixelColor(needle.topRight()), QColor(Qt::black));
  EXPECT_EQ(face.pixelColor(panel.picDisplay->textRect(2, 11, 9).topRight()), QColor("#f4a6a6"));
  EXPECT_EQ(panel.lblStatus->text().toStdString(),
            "X 12.00 in  Y 12.00 in  limits none\nmotor 0,0  encoder 0,0\n"
            "motors off  head 22 stopped");
  machine->motor().pushCarriage(-12.0, 0.5);
  advanceFakeClock(100);  // the panel's own timer catches up
  ASSERT_TRUE(sendFrame(display, "HS     ~READY     "));  // centred with a half blank
  ASSERT_TRUE(sendFrame(display, "HK3                  0"));  // the key blanked
  panel.refresh();
  EXPECT_EQ(rows[0].toStdString(), "      READY         ");
  EXPECT_EQ(rows[8].toStdString(), std::string(20, ' '));
  EXPECT_EQ(panel.lblStatus->text().toStdString(),
            "X 0.00 in  Y 12.50 in  limits left\nmotor 0,0  encoder -4388,183\n"
            "motors off  head 22 stopped");
}

// The panel is the machine's own board: a modal window of the program (the machine window is
// one while the remote display runs) must not block its keys. The click goes the way of a real
// one, through the window system, where modality applies.
TEST_F(VirtualPanelTest, KeysWorkWhileAWindowIsModal) {
  frmVirtualPanel panel(machine);
  panel.show();
  QDialog machineWindow;
  machineWindow.setWindowModality(Qt::ApplicationModal);
  machineWindow.show();
  QApplication::processEvents();
  const FT_HANDLE display = openDisplay();
  const QPoint key5 = panel.btnKey[4]->mapTo(&panel, panel.btnKey[4]->rect().center());
  QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, key5);
  QApplication::processEvents();
  EXPECT_EQ(readWaiting(display), std::string("\x10\x00", 2));
  FT_Close(display);
}

// The arrows push the carriage by the chosen step as the operator does by hand: to a side at
// most, and not at all while the motors are on.
TEST_F(VirtualPanelTest, ArrowsPushTheCarriageWhileTheMotorsAreOff) {
  frmVirtualPanel panel(machine);
  struct Case {
    int arrow;  // left, back, front, right
    const char* step;
    double x, y;
  };
  const Case cases[] = {{0, "1 in", 11, 12}, {1, "0.1 in", 11, 11.9}, {3, "10 in", 21, 11.9},
                        {2, "1 in", 21, 12.9}, {0, "10 in", 11, 12.9}, {0, "10 in", 1, 12.9},
                        {0, "10 in", 0, 12.9}};
  for (const Case& c : cases) {
    panel.cmbPushStep->setCurrentText(c.step);
    QTest::mouseClick(panel.btnPush[static_cast<std::size_t>(c.arrow)], Qt::LeftButton);
    const auto at = machine->motor().positionInches();
    EXPECT_NEAR(at[0], c.x, 1e-3) << c.arrow << " " << c.step;
    EXPECT_NEAR(at[1], c.y, 1e-3) << c.arrow << " " << c.step;
  }
  EXPECT_EQ(machine->motor().limitBits(), kLimitLeft);

  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "EG"));
  panel.refresh();
  for (QToolButton* arrow : panel.btnPush) EXPECT_FALSE(arrow->isEnabled());
  panel.btnPush[3]->setEnabled(true);  // even when clicked, the engaged carriage stays
  QTest::mouseClick(panel.btnPush[3], Qt::LeftButton);
  EXPECT_NEAR(machine->motor().positionInches()[0], 0, 1e-3);
  FT_Close(motor);
}

// The program holds the thread in its fixed pauses (one follows the head's SEW OFF), where the
// panel's timer cannot run: the panel shows the head stopped inside the pause all the same.
TEST_F(VirtualPanelTest, FollowsTheBoardsInsideAHeldPause) {
  SimMachineOptions options;
  options.motor.headModel = 7;
  install(options);
  frmVirtualPanel panel(machine);
  const auto headShown = [&panel] {
    const std::string status = panel.lblStatus->text().toStdString();
    return status.substr(status.rfind("head "));
  };
  const FT_HANDLE motor = openMotor();
  ASSERT_TRUE(sendMotor(motor, "SEW1"));
  panel.refresh();
  ASSERT_EQ(headShown(), "head 7 sewing");
  ASSERT_TRUE(sendMotor(motor, "SEW0"));
  ASSERT_EQ(headShown(), "head 7 sewing");  // the panel has not looked since
  sleepMs(500);
  EXPECT_EQ(headShown(), "head 7 stopped");
  FT_Close(motor);
}

// Quitting closes the program's last window: the event loop ends with the panel still open.
TEST_F(VirtualPanelTest, QuittingEndsTheEventLoopWithThePanelOpen) {
  frmVirtualPanel panel(machine);
  QWidget mainWindow;
  mainWindow.show();
  panel.show();
  QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.close(); });
  bool stuck = false;
  // Bound to the window, so that it never fires into a later test once this one is over.
  QTimer::singleShot(5000, &mainWindow, [&stuck] {
    stuck = true;
    QApplication::exit(1);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(stuck);
}

// Beside the main window where both fit side by side; else over none of the window's controls
// (here a column at its right and a bar at its top; the quilt view below the bar at the left may
// be covered); and always inside the screen.
TEST(VirtualPanelPlace, BesideTheWindowOrClearOfItsControls) {
  const QSize panel(400, 460);
  struct Case {
    const char* what;
    QRect screen, window;
    QPoint expected;
  };
  const Case cases[] = {
      {"room at the right", {0, 0, 1920, 1080}, {100, 50, 1200, 800}, {1308, 50}},
      {"room at the left only", {0, 0, 1920, 1080}, {600, 50, 1200, 800}, {192, 50}},
      {"room below only", {0, 0, 1280, 800}, {0, 0, 1280, 300}, {880, 308}},
      // Over the view, flush with the column and under the bar: nearest the top right corner.
      {"no room around", {0, 0, 1280, 800}, {0, 0, 1280, 770}, {579, 60}},
      {"taller than the screen", {0, 0, 1280, 720}, {0, 0, 1280, 900}, {579, 60}},
  };
  for (const Case& c : cases) {
    const QRect column(c.window.right() - 300, c.window.top(), 301, c.window.height());
    const QRect bar(c.window.left(), c.window.top(), c.window.width(), 60);
    const QRect place = placeVirtualPanel(c.screen, panel, c.window, {column, bar});
    EXPECT_EQ(place.size(), panel) << c.what;
    EXPECT_TRUE(c.screen.contains(place)) << c.what;
    EXPECT_FALSE(place.intersects(column) || place.intersects(bar)) << c.what;
    EXPECT_EQ(place.topLeft(), c.expected) << c.what;
  }
  // Where every place covers a control, the least is covered.
  const QRect screen(0, 0, 500, 500);
  const QRect place = placeVirtualPanel(screen, panel, screen, {{0, 0, 500, 50}, {0, 0, 120, 500}});
  EXPECT_EQ(place.topLeft(), QPoint(100, 40));
}

// How many colours the rectangle of the image holds (1: nothing drawn on the background).
int coloursIn(const QImage& image, const QRect& area) {
  std::set<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

class VirtualPanelScreens : public SimMachineFixture {
 protected:
  void TearDown() override {
    closeDevices();
    setFtdiBackend(nullptr);
    resetWireProtocol();
    kpScreens = {};
    frontPanel = clsFrontPanel{};
    SimMachineFixture::TearDown();
  }
};

// Every shipped screen, drawn by the program on the simulated display: each enabled key's label
// stands on its own two rows, is drawn there, and lies within the height of its own key; the rows
// of the other keys stay blank. Head model 22 takes keys away (key 3 of the main menu), model 5
// gives them back.
TEST_F(VirtualPanelScreens, EveryLabelStandsBesideItsOwnKey) {
  int labelsDrawn = 0;
  for (const int model : {22, 5}) {
    SimMachineOptions options;
    options.motor.headModel = model;
    connectSimMachine(options);
    ASSERT_EQ(loadScreenFolder(installedProgramTemplate() / "supt" / "Resources").loaded, 54);
    frmVirtualPanel panel(machine);
    const auto& rows = panel.picDisplay->shownRows();
    for (const std::int16_t screen : handledScreens()) {
      frontPanel.loadME(screen, kpScreens);
      panel.refresh();
      const QImage face = panel.picDisplay->grab().toImage();
      for (int key = 1; key <= 8; ++key) {
        const bool enabled = frontPanel.buttonEnable(key) == "1";
        const std::string laid = enabled ? formatHDbuttonText(frontPanel.buttonText(key), key)
                                         : std::string(18, ' ');
        const QPushButton* button = panel.btnKey[static_cast<std::size_t>(key - 1)];
        const QRect keyArea(button->mapTo(&panel, QPoint(0, 0)), button->size());
        for (int line = 0; line < 2; ++line) {
          const int row = SimTextLayout::keyRow(key) + line;
          const int column = SimTextLayout::keyColumn(key);
          const std::string text = laid.substr(static_cast<std::size_t>(9 * line), 9);
          const QRect cells = panel.picDisplay->textRect(row, column, 9);
          const QRect onPanel(panel.picDisplay->mapTo(&panel, cells.topLeft()), cells.size());
          const std::string where = "model " + std::to_string(model) + " screen " +
                                    std::to_string(screen) + " key " + std::to_string(key);
          EXPECT_EQ(rows[static_cast<std::size_t>(row)].mid(column, 9).toStdString(), text) << where;
          EXPECT_GE(onPanel.top(), keyArea.top()) << where;
          EXPECT_LE(onPanel.bottom(), keyArea.bottom()) << where;
          if (text.find_first_not_of(' ') == std::string::npos) continue;
          EXPECT_GT(coloursIn(face, cells), 1) << where;
          ++labelsDrawn;
        }
      }
    }
    closeDevices();
  }
  EXPECT_GT(labelsDrawn, 400);
}

}  // namespace
}  // namespace farnolia
