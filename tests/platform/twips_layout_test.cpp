#include "platform/twips_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace farnolia {
namespace {

TEST(TwipsLayoutTest, AWindowIsPlacedWithinTheAvailableArea) {
  struct Row {
    QRect wanted;
    QRect placed;
  };
  const QRect available(0, 40, 1066, 626);  // 1600 x 1000 at 150 %, a panel at the top
  const Row rows[] = {
      {{100, 100, 400, 300}, {100, 100, 400, 300}},  // fits: stays
      {{-50, 0, 400, 300}, {0, 40, 400, 300}},       // off the top left: moved in
      {{900, 500, 400, 300}, {666, 366, 400, 300}},  // off the bottom right: moved in
      {{183, 0, 860, 786}, {183, 40, 860, 626}},     // too high: as high as the area
      {{0, 0, 1200, 900}, {0, 40, 1066, 626}},       // too large both ways
  };
  for (const Row& row : rows) {
    EXPECT_EQ(placeWithin(row.wanted, available), row.placed)
        << row.wanted.x() << "," << row.wanted.y() << " " << row.wanted.width() << "x"
        << row.wanted.height();
  }
}

TEST(TwipsLayoutTest, FittingShrinksALargeWindowAndKeepsAnUnmovedOneWhereItWouldBeShown) {
  const QRect available = QApplication::primaryScreen()->availableGeometry();
  QWidget large;
  large.resize(available.width() + 200, available.height() + 200);
  large.move(available.topLeft() + QPoint(50, 50));
  fitOnScreen(large);
  EXPECT_EQ(large.pos(), available.topLeft());
  EXPECT_TRUE(available.contains(QRect(large.pos(), large.size().grownBy(kAssumedWindowFrame))));

  QWidget small;
  small.resize(200, 100);
  fitOnScreen(small);
  EXPECT_EQ(small.size(), QSize(200, 100));
  EXPECT_FALSE(small.testAttribute(Qt::WA_Moved));
}

// The frame, title bar included, goes where it is asked to, before the window is first shown
// and once it is shown with its frame.
TEST(TwipsLayoutTest, AWindowIsPlacedByItsFrameShownOrNot) {
  QWidget window;
  window.resize(200, 100);
  moveFrameTo(window, {40, 0});
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(40, 0));
  ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform frames its windows";
  moveFrameTo(window, {60, 10});
  QApplication::processEvents();
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(60, 10));
}

}  // namespace
}  // namespace farnolia
