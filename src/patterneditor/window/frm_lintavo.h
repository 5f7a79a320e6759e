#pragma once

// The pattern editor window "Lintavo TM". It only forwards events to the editor's functions
// (editor_modes, editor_mouse, editor_view, editor_session) and shows editorState afterwards.

#include <array>
#include <functional>

#include <QDialog>

#include "platform/picture.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace farnolia {

class PictureBox;

class frmLintavo : public QDialog {
  Q_OBJECT

 public:
  explicit frmLintavo(QWidget* owner = nullptr);
  ~frmLintavo() override;

  // Fills every control from editorState.
  void showState();
  // The window's width and height in twips (the part below the menu bar).
  double widthTwips() const;
  double heightTwips() const;

  QMenuBar* menuBar;
  QScrollArea* scrBody;  // holds the body; it scrolls on a screen smaller than the design
  QWidget* body;
  PictureBox* PatPic;
  Picture picTemp;
  QLabel* picLogo;
  QProgressBar* ProgressBar;
  QLabel* lblPatFileName;
  std::array<QLabel*, 3> lblCoord{};
  QGroupBox* fraMainEdit;
  QPushButton* optSketch;
  QPushButton* optEdit;
  QPushButton* optInstall;
  QPushButton* optMove;
  QPushButton* optOptimize;
  QButtonGroup* modeButtons;
  QLabel* Label4;
  QComboBox* cmbQuickNEZ;
  QPushButton* btnZoomIn;
  QPushButton* btnZoomOut;
  QPushButton* btnClear;
  QPushButton* cmdPatEditQuit;
  QPushButton* chkGridSnap;
  QPushButton* chkShowVertices;
  QPushButton* chkDisableMirrors;
  QPushButton* chkShowTrimLines;
  QPushButton* cmdSnap;
  QPushButton* btnMirrorPlot;
  QScrollBar* scrHScroll;
  QScrollBar* scrVScroll;
  // The thirteen tool frames, by ToolFrame (index 0 unused).
  std::array<QGroupBox*, 14> toolFrames{};

  // Draw Pattern.
  QComboBox* cmbLineTypes;
  std::array<QPushButton*, 4> optLineType{};
  QCheckBox* chkNodeSpacing;
  QScrollBar* scrNodeSpacing;
  QLabel* lblNodeSpacing;
  // Edit Pattern.
  QCheckBox* chkGroupSelect;
  std::array<QLabel*, 2> lblScootValue{};
  // Hang Mirrors.
  QComboBox* cmbMirrorType;
  QCheckBox* chkMirrorNodeSpacing;
  QScrollBar* scrMirrorNodeSpacing;
  QLabel* lblMirrorNodeSpacing;
  std::array<QPushButton*, 6> btnQuickMirror{};
  // Optimize.
  QLabel* lblSectNumber;
  QScrollBar* HScroll1;
  // Ridid a ZO frames: the value bars with their labels, by QuickToolBar.
  std::array<QScrollBar*, 12> quickBars{};
  std::array<QLabel*, 12> quickLabels{};
  QCheckBox* chkFlakeMirrorType;
  QLabel* lblColumnSpacing;
  QLabel* lblRowSpacing;
  QComboBox* cmbMatrixSteps;
  QComboBox* cmbGroupEdit;

  QMenu* mnuPopupMenus;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes the window as its close box does, through the close question.
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void createToolFrames();
  void createMenus();
  void createPopup();
  void connectPicture();
  void layoutWindow();
  void showPopup();
  QAction* action(const char* name) const;

  DrawSurface* flattenPictureBefore_ = nullptr;
  double pickRadiusBefore_ = 0;
  double toolColumnLeft_ = 0;
};

// Shows the pattern editor modally (the quilt window's Lintavo command).
void showPatternEditor(QWidget* owner = nullptr);
// Installs the editor as the quilt window's hand-over, the document hooks (with the password
// prompt) and the editor's mode switch and background painter.
void installPatternEditor();
// The File > Print hand-over the print wizard installs; until then printing says it is not
// available.
void printFromPatternEditor();

}  // namespace farnolia
