#pragma once

// The import/export window: the preview of the pattern as stitches on the left, the controls
// of formats, section order, animation, stitching and size on the right. Every event goes to
// the engine, impExp.

#include <array>

#include <QDialog>

#include "exchange/import_export.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QScrollBar;
class QSlider;
class QStackedLayout;

namespace farnolia {

class PictureBox;

class frmImportExport : public QDialog, public ImportExportView {
  Q_OBJECT

 public:
  explicit frmImportExport(QWidget* parent = nullptr);
  ~frmImportExport() override;

  PictureBox* picStitchPrep;
  QWidget* fraKtControls;
  QPushButton* btnImport;
  QComboBox* cmbImport;
  QPushButton* btnExport;
  QComboBox* cmbExport;
  QPushButton* btnSaveAsTPF;
  QPushButton* btnUsePattern;
  QProgressBar* ieProgress;
  QGroupBox* fraOptimizeOrder;
  QLabel* fraControlBlocker;
  QLabel* lblSectNumber;
  QLabel* lblStatus;  // where the last export went
  QScrollArea* scrBody;  // the window's controls, scrolled on a small screen
  QScrollBar* scrSectNumber;
  QScrollBar* scrMoveKtNums;
  QPushButton* btnAutoReverse;
  std::array<QPushButton*, 2> cmdOptimize{};
  QPushButton* btnVlipV;
  QPushButton* btnFlipH;
  QCheckBox* chkShowTrims;
  QCheckBox* chkShowSectionNumbers;
  QSlider* sldAnimate;
  QPushButton* btnAnimate;
  QCheckBox* chkTrimCheck;
  QLineEdit* txtStitchesPerInch;
  QScrollBar* scrTen;
  QScrollBar* scrOne;
  QLineEdit* txtPreservationAngle;
  QScrollBar* sldPreservationAngle1;
  QScrollBar* sldPreservationAngle;
  QLineEdit* txtHeight;
  QLineEdit* txtWidth;
  QCheckBox* chkAspectRatio;
  QPushButton* btnApply;
  QPushButton* btnReset;
  QPushButton* btnCancel;
  QMenuBar* menuBar;
  QAction* mnuSaveAsTPF;
  QAction* mnuUsePattern;
  QAction* mnuCancel;
  QAction* mnuCopyRightInfo;
  QAction* mnuHelpMenu;

  // ImportExportView
  Picture& preview() override;
  std::string boxText(ImpExpBox box) const override;
  void setBoxText(ImpExpBox box, const std::string& text) override;
  bool ticked(ImpExpCheck check) const override;
  int moveNumbersValue() const override;
  int animationSpeed() const override;
  void showNoPatternFrame(bool shown) override;
  void setCaption(const std::string& caption) override;
  std::string caption() const override;
  void setProgress(int value) override;
  void setControlsEnabled(bool enabled) override;
  void setUsePatternEnabled(bool enabled) override;
  void closeWindow() override;
  void showStatus(const std::string& text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void connectControls();
  QWidget* buildFormatRows();
  QGroupBox* buildOptimizeGroup();
  QGroupBox* buildPathGroup();
  QGroupBox* buildStitchingGroup();
  QGroupBox* buildSizeGroup();
  void buildMenus();
  void fillFormatLists();
  QLineEdit* box(ImpExpBox which) const;
  // A spin bar's arrow as a step (+1 up, -1 down); the bar is put back to rest.
  void onSpin(QScrollBar* bar, int value, const std::function<void(int)>& step);
  void fitStatusText();

  bool opened_ = false;
  QString statusText_;  // the last status message whole; lblStatus may show it shortened
  QStackedLayout* optimizeStack_ = nullptr;
};

// Shows the window modally for the hand-over the caller has set in mailBox.
void showFrmImportExport();

}  // namespace farnolia
