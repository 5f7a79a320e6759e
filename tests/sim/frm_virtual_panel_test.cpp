#include "sim/frm_virtual_panel.h"
#include "sim_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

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
  EXPECT_EQ(panel.lblTitle->text().toStdString(), "  QUILTING  ");
  EXPECT_EQ(panel.lblKey[2]->text().toStdString(), "NEEDLE   \nUP       ");
  EXPECT_NE(panel.lblKey[2]->styleSheet().indexOf("background: black"), -1);
  EXPECT_EQ(panel.lblKey[4]->text().toStdString(), "BACK     \n         ");
  EXPECT_EQ(panel.lblKey[4]->styleSheet().indexOf("background: black"), -1);
  EXPECT_EQ(panel.lblKey[0]->text().toStdString(), "\n");
  EXPECT_EQ(panel.lblFooter->text().toStdString(), "PRESS A KEY");
  EXPECT_NE(panel.fraScreen->styleSheet().indexOf("#f4a6a6"), -1);  // red backlight
  EXPECT_EQ(panel.lblStatus->text().toStdString(),
            "X 12.00 in  Y 12.00 in  limits none\nmotor 0,0  encoder 0,0\n"
            "motors off  head 22 stopped");
  machine->motor().pushCarriage(-12.0, 0.5);
  advanceFakeClock(100);  // the panel's own timer catches up
  ASSERT_TRUE(sendFrame(display, "HS     ~READY     "));  // centred with a half blank
  panel.refresh();
  EXPECT_EQ(panel.lblTitle->text().toStdString(), "      READY     ");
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

}  // namespace
}  // namespace farnolia
