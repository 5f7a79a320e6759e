#pragma once

// The main quilt window: the quilt picture in its frame with the row, column and corner select
// buttons and the two scroll bars, the zoom picture, the right-hand tool column (quilt and block
// sizes, progress bar, quilt name, pattern selection with its preview, advanced tools with the
// Zoom box) and the block controls along the bottom with the three feature panels.
//
// The window holds no quilt logic: the quilt side keeps the controls' places (twips) and texts
// in quiltWindow, and the window moves and fills its widgets from there (15 twips per pixel)
// whenever it is told of a change. Its pictures are the ones the quilt side draws on.

#include <array>

#include <QWidget>

#include "quilt/block_grid.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace farnolia {

class PictureBox;
struct ControlPlace;

class frmFarnolia : public QWidget {
  Q_OBJECT

 public:
  explicit frmFarnolia(QWidget* parent = nullptr);
  ~frmFarnolia() override;

  // Moves, shows and fills every control from quiltWindow.
  void showQuiltWindowState();

  QFrame* fraAll;
  QGroupBox* fraQuickLayout;
  QLabel* txtQuiltHeight;
  QLabel* txtQuiltWidth;
  QLabel* txtBlockHeight;
  QLabel* txtBlockWidth;
  QProgressBar* QuiltProgressBar;
  QGroupBox* fraQuiltSetup;
  QLineEdit* txtQuiltName;
  QGroupBox* fraPatternSelection;
  QLineEdit* txtPatternName;
  PictureBox* picPattern;
  QGroupBox* fraQuiltMisc;
  QComboBox* cmbFeatures;
  QPushButton* chkZoom;

  QFrame* fraQuiltPic;
  PictureBox* picQuilt;
  std::array<QPushButton*, kMaxQuiltLines> btnCol{};
  std::array<QPushButton*, kMaxQuiltLines> btnRow{};
  std::array<QPushButton*, 4> btnCorner{};
  QScrollBar* scrVQlt;
  QScrollBar* scrHQlt;
  PictureBox* picZoom;

  QGroupBox* fraQuiltCtls;
  QGroupBox* fraEnvelopes;
  QComboBox* cmbEnvTop;
  QComboBox* cmbEnvBtm;
  QGroupBox* fraBlockMerger;
  QGroupBox* fraTriangles;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The Advanced Tools list, showing "None".
  void fillFeatureList();
  void createToolColumn();
  void createQuiltFrame();
  void createBlockControls();
  void connectHandlers();
  void Form_Resize();
  void chkZoom_Click(bool ticked);
  void cmbFeatures_Click(const QString& text);
};

// Twips the window's size counts beyond its client area, as a framed window with a caption does.
inline constexpr double kWindowFrameTwipsX = 120;
inline constexpr double kWindowFrameTwipsY = 690;

// Widget geometry in pixels from twips (15 twips per pixel, rounded).
int twipsToPixels(double twips);

}  // namespace farnolia
