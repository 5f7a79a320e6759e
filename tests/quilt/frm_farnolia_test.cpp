#include "quilt/frm_farnolia.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/picture_box.h"
#include "quilt/block_grid.h"
#include "quilt/quilt.h"
#include "quilt/quilt_setup.h"
#include "quilt/quilt_window.h"
#include "shell/preferences.h"

namespace farnolia {
namespace {

class FrmFarnoliaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDefaultPreferences(true, true, true);
    defaultQuiltRows = 5;
    initQuiltEditor();
    setupQuilt(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  frmFarnolia window;
};

TEST_F(FrmFarnoliaTest, ShowsTheDefaultQuiltDrawnAndLaidOut) {
  // The picture widget sits where the layout put it, 15 twips to the pixel.
  const PictureControl& pic = quiltWindow.picQuilt;
  EXPECT_EQ(window.picQuilt->x(), twipsToPixels(pic.Left));
  EXPECT_EQ(window.picQuilt->width(), twipsToPixels(pic.Width));
  EXPECT_EQ(window.picQuilt->height(), twipsToPixels(pic.Height));
  EXPECT_EQ(window.fraQuiltPic->x(), twipsToPixels(quiltWindow.fraQuiltPic.Left));
  EXPECT_EQ(&window.picQuilt->picture(), &pic.picture());

  EXPECT_TRUE(window.btnCol[4]->isVisible());
  EXPECT_FALSE(window.btnCol[5]->isVisible());
  EXPECT_TRUE(window.btnRow[4]->isVisible());
  EXPECT_FALSE(window.picZoom->isVisible());
  EXPECT_EQ(window.txtQuiltHeight->text(), "40");
  EXPECT_EQ(window.txtBlockWidth->text(), "8");
  EXPECT_EQ(window.cmbEnvTop->count(), 5);
  EXPECT_EQ(window.cmbEnvTop->currentText(), "Normal");

  // Drawn: the active block (0, 0) in its colour, the others white, black block edges.
  const Picture& drawn = window.picQuilt->picture();
  EXPECT_EQ(drawn.Point(4, 4), rgb(240, 240, 255));
  EXPECT_EQ(drawn.Point(12, 12), kWhite);
  EXPECT_EQ(drawn.Point(8, 12), kBlack);
}

TEST_F(FrmFarnoliaTest, ZoomBoxSwapsTheQuiltFrameForTheZoomPicture) {
  blockGrid(1, 1).Selected = 1;
  QTest::mouseClick(window.chkZoom, Qt::LeftButton);
  EXPECT_EQ(zoomOffFlag, 0);
  EXPECT_FALSE(window.fraQuiltPic->isVisible());
  EXPECT_TRUE(window.picZoom->isVisible());

  QTest::mouseClick(window.chkZoom, Qt::LeftButton);
  EXPECT_EQ(zoomOffFlag, 1);
  EXPECT_TRUE(window.fraQuiltPic->isVisible());
  EXPECT_FALSE(window.picZoom->isVisible());
}

TEST_F(FrmFarnoliaTest, ResizeLaysTheQuiltOutAgain) {
  const int before = window.picQuilt->height();
  window.resize(window.width() + 300, window.height() + 200);
  QTest::qWait(0);
  EXPECT_DOUBLE_EQ(quiltWindow.Width, window.width() * 15.0 + kWindowFrameTwipsX);
  EXPECT_GT(window.picQuilt->height(), before);
  EXPECT_TRUE(window.fraQuiltPic->isVisible());
  EXPECT_EQ(window.fraAll->x(), twipsToPixels(quiltWindow.fraAll.Left));
}

}  // namespace
}  // namespace farnolia
