#include "sim/frm_virtual_panel.h"
#include "sim_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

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
  EXPECT_EQ(panel.lblStatus->text().toStdString(),
            "X 0.00 in  Y 12.50 in  limits left\nmotor 0,0  encoder -4388,183\n"
            "motors off  head 22 stopped");
}

}  // namespace
}  // namespace farnolia
