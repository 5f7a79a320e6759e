/*
 * Drives a PictureBox with Qt mouse events and checks the signals it emits, what it shows, and how
 * its size and that of the Picture inside it follow each other. Signal arguments are read as
 * button, modifier mask, x and y, with positions in the picture's user units. One test also checks
 * that a Picture copied out of a box lives on without it.
 */
#include "platform/picture_box.h"

#include "support/temp_folder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace farnolia {
namespace {

TEST(PictureBox, ReportsAClickInUserUnits) {
  PictureBox box;
  box.resize(200, 100);
  box.picture().Scale(-10, 5, 10, -5);  // 10 pixels per unit, y up, origin in the middle
  box.show();
  QSignalSpy downs(&box, &PictureBox::mouseDown);
  QSignalSpy ups(&box, &PictureBox::mouseUp);

  QTest::mouseClick(&box, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(150, 20));

  ASSERT_EQ(downs.size(), 1);
  ASSERT_EQ(ups.size(), 1);
  for (const QList<QVariant>& event : {downs.at(0), ups.at(0)}) {
    EXPECT_EQ(event.at(0).toInt(), kRightButton);
    EXPECT_EQ(event.at(1).toInt(), kShiftMask | kCtrlMask);
    // Pixel 150 is 15 units right of -10, giving 5; pixel 20 is 2 units below 5, giving 3.
    EXPECT_DOUBLE_EQ(event.at(2).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(event.at(3).toDouble(), 3.0);
  }
}

TEST(PictureBox, MoveReportsTheButtonsHeld) {
  PictureBox box;
  box.resize(100, 100);
  box.show();
  QSignalSpy moves(&box, &PictureBox::mouseMove);
  QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // A move event has no button of its own, so the held left button can only come from the buttons
  // set.
  QMouseEvent drag(QEvent::MouseMove, QPointF(30, 40), box.mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                   Qt::LeftButton, Qt::AltModifier);
  QApplication::sendEvent(&box, &drag);

  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(moves.at(0).at(0).toInt(), kLeftButton);
  EXPECT_EQ(moves.at(0).at(1).toInt(), kAltMask);
  EXPECT_DOUBLE_EQ(moves.at(0).at(2).toDouble(), 30.0);
  EXPECT_DOUBLE_EQ(moves.at(0).at(3).toDouble(), 40.0);
}

TEST(PictureBox, ShowsThePictureAndFollowsItsOwnSize) {
  PictureBox box;
  box.resize(60, 40);
  box.picture().Scale(0, 0, 6, 4);
  box.show();
  // At 10 pixels per unit the box covers pixels 10 to 30 each way, so pixel (20, 20) is inside it.
  box.picture().FilledBox(1, 1, 3, 3, rgb(255, 0, 0));
  box.refresh();
  EXPECT_EQ(box.grab().toImage().pixel(20, 20), qRgb(255, 0, 0));

  box.resize(120, 40);
  EXPECT_EQ(box.picture().pixelWidth(), 120);
  EXPECT_EQ(box.picture().ScaleWidth, 6) << "the user scale stays";
}

TEST(PictureBox, AutoSizeTakesTheSizeOfALoadedPicture) {
  TempFolder folder;
  Picture source(33, 17);
  ASSERT_TRUE(source.saveBmp(folder / "background.bmp"));
  PictureBox box;
  box.resize(100, 100);
  box.AutoSize = true;
  ASSERT_TRUE(box.loadFile(folder / "background.bmp"));
  EXPECT_EQ(box.size(), QSize(33, 17));
  EXPECT_FALSE(box.loadFile(folder / "missing.bmp"));
  EXPECT_EQ(box.size(), QSize(33, 17));
}

}  // namespace
}  // namespace farnolia

namespace farnolia {
namespace {

TEST(PictureBox, ACopyOfItsPictureOutlivesTheBox) {
  // Optional, so that the copy can be made inside the block and outlive the box.
  std::optional<Picture> backup;
  {
    PictureBox box;
    box.resize(50, 50);
    box.picture().FilledBox(0, 0, 10, 10, rgb(0, 128, 0));
    backup = box.picture();
  }
  backup->Line(0, 20, 50, 20, kBlack);  // must not reach the destroyed box
  EXPECT_EQ(backup->Point(5, 5), rgb(0, 128, 0));
  EXPECT_EQ(backup->Point(5, 20), kBlack);
}

}  // namespace
}  // namespace farnolia
