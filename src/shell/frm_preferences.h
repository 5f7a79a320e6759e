#pragma once

// The preferences window: the colours of the quilt window, the pattern editor and printing, the
// pattern editor's switches, the pattern file option and the machine-control bypass. It opens on
// the settings in force and keeps them aside; OK saves the window's settings to "Preferences";
// Cancel, Escape and the close box put the settings back in force as they were when it opened,
// whatever the file holds.

#include <array>
#include <string>

#include <QDialog>

#include "platform/dialogs.h"
#include "shell/preferences.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace farnolia {

class frmPreferences : public QDialog {
  Q_OBJECT

 public:
  explicit frmPreferences(QWidget* owner = nullptr);

  // Colour buttons: 0-2 quilt window, 3-9 pattern editor, 10-11 print and export.
  std::array<QPushButton*, 12> btnColorSelect{};
  QCheckBox* chkRowWrap;
  QPushButton* btnFarnRestore;
  QPushButton* btnLTVORestore;
  QCheckBox* chkAutoContinuous;
  QCheckBox* chkBoost;
  QComboBox* cmbLineWidth;
  QComboBox* cmbHandleSize;
  QPushButton* btnPREXRestore;
  std::array<QRadioButton*, 3> radFileOptions{};
  QCheckBox* chkMotionControl;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QFrame* fraStatus;
  QLabel* lblStatus;

  // The face colour of colour button i: the window's working copy of that colour until OK.
  RgbColor buttonColor(int index) const { return colors_.at(static_cast<std::size_t>(index)); }
  // What the controls show now.
  PreferenceControls controls() const;
  // Shows the text in the status frame; "Show" makes the frame visible, "Close" hides it.
  void showStatus(const std::string& text, const std::string& status);

  // Cancel, Escape and the close box: the settings in force when the window opened come back.
  void reject() override;

 private:
  void load();
  void showControls(const PreferenceControls& shown);
  void setButtonColor(int index, RgbColor color);
  void btnColorSelect_Click(int index);
  void restoreDefaults(bool farnolia, bool lintavo, bool printExport);
  void chkMotionControl_Click();
  void btnOK_Click();

  std::array<RgbColor, 12> colors_{};
  // What Cancel, Escape and the close box put back in force.
  PreferenceSettings inForceWhenOpened_;
};

// Shows the preferences window modally, centred on the owner when one is given.
void showPreferencesWindow(QWidget* owner = nullptr);

}  // namespace farnolia
