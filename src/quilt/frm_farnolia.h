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
#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "quilt/block_grid.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QMenu;
class QMenuBar;
class QRadioButton;
class QSlider;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace farnolia {

class PictureBox;
struct ControlPlace;
class TriangleSquare;

// "Farnolia V" + the version; the USB side rebuilds the caption from it with its status.
extern std::string windowTitleBase;
// True (-1) while the new-quilt dialog sets the Quilt/Pantograph buttons itself: the layout
// switch then does nothing.
extern std::int32_t layoutSwitchBusy;

// The caption: the title base followed by the USB status text with machine control on, or by
// " - Motion Control Bypassed" with it off.
std::string mainWindowCaption(bool machineControlOn, const std::string& usbStatus);

// What the window's Quit and close ask before it closes: true lets it close. Start-up installs
// the program's shutdown; while none is installed, the save reminder decides (Cancel keeps it).
extern std::function<bool()> mainWindowQuitRequest;

class frmFarnolia : public QWidget {
  Q_OBJECT

 public:
  explicit frmFarnolia(QWidget* parent = nullptr);
  ~frmFarnolia() override;

  // Moves, shows and fills every control from quiltWindow, quiltEditControls and
  // trianglePanel.
  void showQuiltWindowState();

  // Start-up set-up of the window: position, lists, captions, progress bar, the pattern
  // selection cell, the layout switch and the arc flattener.
  void initMainWindow();
  void setMainCaption();
  void OptQuickLayout_Click(int index);
  // The row count remembered by the switch to Pantograph; 0 while none is.
  int QuiltRowsOld = 0;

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
  std::array<QRadioButton*, 2> OptQuickLayout{};  // 0 "Pantograph", 1 "Quilt"
  QPushButton* btnQuiltSetup;
  QCheckBox* chkAutoFill;
  QPushButton* btnBlockRead;
  QPushButton* btnQuiltSave;
  QPushButton* btnPatternRead;
  QPushButton* btnPlace;
  QPushButton* btnCopy;
  QPushButton* btnPaste;
  QGroupBox* fraStitchPath;
  QPushButton* btnLintavo;
  QPushButton* btnPrint;
  std::array<QPushButton*, 2> btnExport{};  // 0 "Export", 1 "Import"
  QPushButton* btnKestrava;
  QPushButton* btnDelete;
  QPushButton* btnReset;
  QPushButton* btnClearAll;
  QPushButton* btnKtQuit;

  QFrame* fraQuiltPic;
  PictureBox* picQuilt;
  std::array<QPushButton*, kMaxQuiltLines> btnCol{};
  std::array<QPushButton*, kMaxQuiltLines> btnRow{};
  std::array<QPushButton*, 4> btnCorner{};
  QScrollBar* scrVQlt;
  QScrollBar* scrHQlt;
  PictureBox* picZoom;

  QGroupBox* fraQuiltCtls;
  QPushButton* btnHFlip;
  QPushButton* btnVFlip;
  QScrollBar* scrHStretch;
  QPushButton* btnMaxH;
  QScrollBar* scrVStretch;
  QPushButton* btnMaxV;
  QCheckBox* chkARLock;
  QCheckBox* chkByEnds;
  QScrollBar* scrHScoot;
  QScrollBar* scrVScoot;
  QLabel* lblRotate;
  QLabel* lblRotateDeg;
  QScrollBar* scrRotDeg;
  QLabel* lblQuiltStepSize;
  QSlider* sldStepSize;
  QPushButton* btnRowFill;
  QGroupBox* fraEnvelopes;
  QComboBox* cmbEnvTop;
  QComboBox* cmbEnvBtm;
  QCheckBox* chkInvTop;
  QCheckBox* chkInvBtm;
  QLineEdit* txtTopReps;
  QLineEdit* txtBtmReps;
  QScrollBar* scrTopReps;
  QScrollBar* scrBtmReps;
  QPushButton* chkBtmEn;
  QPushButton* btnRippleReset;
  QGroupBox* fraBlockMerger;
  QLineEdit* txtRowFill;
  QScrollBar* scrRowFill;
  std::array<QRadioButton*, 3> optFill{};
  QGroupBox* fraTriangles;
  QComboBox* cmbBlockTriangles;
  QPushButton* btnTriangleRedo;
  TriangleSquare* triangleSquare;
  std::array<QPushButton*, 4> optTriDraw{};

  QMenuBar* menuBar;
  QWidget* clientArea;  // everything below the menu bar

  // The menu entry with this object name (mnuNew, mnuSelect, ...), or null.
  QAction* menuEntry(const QString& name) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The Advanced Tools list, showing "None".
  void fillFeatureList();
  void createToolColumn();
  void createQuiltFrame();
  void createBlockControls();
  void createStepControls(QWidget* frame);
  void createRipplePanel();
  void createRepeatPanel();
  void createTrianglePanel();
  void createMenus();
  void connectHandlers();
  void connectQuiltFrame();
  void connectToolColumn();
  void connectBlockControls();
  void connectPanels();
  void showEditControls();
  void Form_Resize();
  void chkZoom_Click(bool ticked);
  void cmbFeatures_Click(const QString& text);
  void sldStepSize_Change(int position);
  void mnuZoom_Click();
};

// Twips the window's size counts beyond its client area, as a framed window with a caption does.
inline constexpr double kWindowFrameTwipsX = 120;
inline constexpr double kWindowFrameTwipsY = 690;


}  // namespace farnolia
