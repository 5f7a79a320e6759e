/*
 * Shows the settings in force, lets the user edit a working copy, and saves or discards it.
 * PreferenceControls carries the values both ways: load fills one and showControls puts it into
 * the widgets, while controls reads the widgets back for OK and for restoring defaults. Colours
 * are held in colors_, since the buttons merely display them. A snapshot taken in load lets reject
 * undo what changed in the settings while the window was open.
 */
#include "shell/frm_preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "documents/thumbnails.h"
#include "pattern/helpers.h"
#include "pattern/segment.h"
#include "pattern/segment_store.h"
#include "patterneditor/window/editor_view.h"
#include "platform/modal.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace {

constexpr const char* kMainName = "Preferences";

// Indexed like btnColorSelect and colors_, so the three must keep the same order. "Line Color"
// stands at both 0 and 10, for different groups, so a caption does not identify a button.
const char* const kColorCaptions[12] = {
    "Line Color", "Selected Cell Color", "Active Cell Color", "Lines", "Nodes", "Handles",
    "Mirrors",    "Trim Lines",          "Bottom Layer",      "Grid",  "Line Color", "Trim Line Color",
};

QString qText(const std::string& text) { return QString::fromStdString(text); }

void fillCombo(QComboBox& combo, const std::vector<std::string>& items, const std::string& shown) {
  combo.clear();
  for (const auto& item : items) combo.addItem(qText(item));
  // On an editable list this sets the text itself, so a value that is not among the items is still
  // shown.
  combo.setCurrentText(qText(shown));
}

// What the user is told when OK could not save: the settings apply until the program ends, but
// for a change of the bypass, which a start takes from the file and which so stays as it was.
std::string notSavedText(bool bypassChosen, const std::string& error) {
  std::string bypassNote;
  // The note appears only when the tick differs from the value the program runs with. With
  // MOTIONCONTROLBYPASS at 0 and the box ticked, the message says that the bypass stays clear.
  if (bypassChosen != (MOTIONCONTROLBYPASS != 0)) {
    bypassNote = std::string(", but for Bypass Motion Control, which stays ") +
                 (MOTIONCONTROLBYPASS != 0 ? "ticked" : "clear") +
                 ": it takes effect only when Farnolia starts again, and then from the saved file";
  }
  return "Your preferences could not be saved to " + preferencesFolder() + kMainName +
         ". They apply until Farnolia ends" + bypassNote + ".\n" + error;
}

}  // namespace

frmPreferences::frmPreferences(QWidget* owner) : QDialog(owner) {
  setObjectName("frmPreferences");
  setWindowTitle("Preferences");
  auto* layout = new QVBoxLayout(this);
  auto* groups = new QHBoxLayout;
  layout->addLayout(groups);

  // The index picks the caption, the slot in btnColorSelect and the colour to edit; the row is
  // only the place within the group. The click handler captures the index by value because it
  // outlives this call. Adding the button to the grid makes the group box its parent.
  auto addColorButton = [this](QGridLayout& grid, int index, int row) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString("btnColorSelect%1").arg(index));
    button->setFixedSize(32, 20);
    button->setAutoDefault(false);
    btnColorSelect[static_cast<std::size_t>(index)] = button;
    grid.addWidget(button, row, 0);
    grid.addWidget(new QLabel(kColorCaptions[index], this), row, 1);
    connect(button, &QPushButton::clicked, this, [this, index] { btnColorSelect_Click(index); });
  };
  auto addRestoreButton = [this](QGridLayout& grid, int row) {
    auto* button = new QPushButton("Restore Defaults", this);
    button->setAutoDefault(false);
    grid.addWidget(button, row, 0, 1, 2);
    return button;
  };

  auto* farnolia = new QGroupBox("Farnolia", this);
  auto* farnGrid = new QGridLayout(farnolia);
  for (int i = 0; i < 3; ++i) addColorButton(*farnGrid, i, i);
  chkRowWrap = new QCheckBox("Wrap Rows", farnolia);
  farnGrid->addWidget(chkRowWrap, 3, 0, 1, 2);
  btnFarnRestore = addRestoreButton(*farnGrid, 4);
  groups->addWidget(farnolia);

  auto* lintavo = new QGroupBox("Lintavo", this);
  auto* lintavoLayout = new QVBoxLayout(lintavo);
  auto* colors = new QGroupBox("Colors", lintavo);
  auto* colorGrid = new QGridLayout(colors);
  // Indexes 3 to 9 become rows 0 to 6, which leaves row 7 for the restore button.
  for (int i = 3; i < 10; ++i) addColorButton(*colorGrid, i, i - 3);
  btnLTVORestore = addRestoreButton(*colorGrid, 7);
  lintavoLayout->addWidget(colors);
  chkAutoContinuous = new QCheckBox("Continous Lines", lintavo);
  chkBoost = new QCheckBox("Boost", lintavo);
  cmbLineWidth = new QComboBox(lintavo);
  cmbHandleSize = new QComboBox(lintavo);
  // Editable, so a size outside the list can be typed or shown; controls therefore reads the text
  // and not the index.
  cmbLineWidth->setEditable(true);
  cmbHandleSize->setEditable(true);
  lintavoLayout->addWidget(chkAutoContinuous);
  lintavoLayout->addWidget(chkBoost);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("Line Width", lintavo), 0, 0);
  lists->addWidget(cmbLineWidth, 0, 1);
  lists->addWidget(new QLabel("Handle Size", lintavo), 1, 0);
  lists->addWidget(cmbHandleSize, 1, 1);
  lintavoLayout->addLayout(lists);
  groups->addWidget(lintavo);

  auto* rightColumn = new QVBoxLayout;
  auto* printExport = new QGroupBox("Print/Export", this);
  auto* prexGrid = new QGridLayout(printExport);
  for (int i = 10; i < 12; ++i) addColorButton(*prexGrid, i, i - 10);
  btnPREXRestore = addRestoreButton(*prexGrid, 2);
  rightColumn->addWidget(printExport);
  auto* fileOptions = new QGroupBox("Pattern File Options", this);
  auto* optionLayout = new QVBoxLayout(fileOptions);
  const char* const optionCaptions[3] = {"Thumbnails Only", "File Names Only",
                                         "Thumbnails and File Names"};
  for (std::size_t i = 0; i < radFileOptions.size(); ++i) {
    // Radio buttons with the same parent exclude one another, so fileOptions must stay the parent
    // of all three.
    radFileOptions[i] = new QRadioButton(optionCaptions[i], fileOptions);
    optionLayout->addWidget(radFileOptions[i]);
  }
  rightColumn->addWidget(fileOptions);
  chkMotionControl = new QCheckBox("Bypass Motion Control", this);
  rightColumn->addWidget(chkMotionControl);
  rightColumn->addStretch();
  groups->addLayout(rightColumn);

  fraStatus = new QFrame(this);
  fraStatus->setFrameShape(QFrame::Box);
  auto* statusLayout = new QVBoxLayout(fraStatus);
  lblStatus = new QLabel(fraStatus);
  lblStatus->setAlignment(Qt::AlignCenter);
  QFont bold = lblStatus->font();
  bold.setBold(true);
  lblStatus->setFont(bold);
  statusLayout->addWidget(lblStatus);
  layout->addWidget(fraStatus);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  // With auto-default off on each push button here, QDialog has no default button for Enter to
  // press while a list is being edited.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(btnFarnRestore, &QPushButton::clicked, this, [this] { restoreDefaults(true, false, false); });
  connect(btnLTVORestore, &QPushButton::clicked, this, [this] { restoreDefaults(false, true, false); });
  connect(btnPREXRestore, &QPushButton::clicked, this, [this] { restoreDefaults(false, false, true); });
  // clicked follows the user's click and not setChecked, so showControls can set the box without
  // raising the restart message.
  connect(chkMotionControl, &QCheckBox::clicked, this, [this] { chkMotionControl_Click(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
  // reject is virtual, so this connection runs the override below, which puts the old settings
  // back before closing.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Must stay last: load writes to the widgets created above.
  load();
}

void frmPreferences::load() {
  fraStatus->hide();
  chkMotionControl->setEnabled(true);
  PreferenceControls shown;
  fillPreferenceCombos(shown);
  // The window shows the settings in force, which the file need not hold (a save that failed
  // leaves them in force until the program ends); Cancel puts exactly these back.
  inForceWhenOpened_ = preferencesInForce();
  // These two calls only fill the record; the widgets change in showControls.
  preferencesToWindow(shown);
  preferenceChecksToWindow(shown);
  showControls(shown);
}

void frmPreferences::showControls(const PreferenceControls& shown) {
  for (std::size_t i = 0; i < shown.colorButtons.size(); ++i) {
    // Sets the working colour together with the button's face, so colors_ and the display stay in
    // step.
    setButtonColor(static_cast<int>(i), shown.colorButtons[i]);
  }
  chkRowWrap->setChecked(shown.chkRowWrap);
  chkAutoContinuous->setChecked(shown.chkAutoContinuous);
  chkBoost->setChecked(shown.chkBoost);
  fillCombo(*cmbLineWidth, shown.cmbLineWidthItems, shown.cmbLineWidth);
  fillCombo(*cmbHandleSize, shown.cmbHandleSizeItems, shown.cmbHandleSize);
  // controls reports -1 when no option is ticked. Such a value, or one past the last button,
  // leaves the choice as it is instead of indexing outside the array.
  if (shown.radFileOptions >= 0 && shown.radFileOptions < 3) {
    radFileOptions[static_cast<std::size_t>(shown.radFileOptions)]->setChecked(true);
  }
  chkMotionControl->setChecked(shown.chkMotionControl);
}

// The counterpart of showControls. The list items are read back as well because restoreDefaults
// passes the result to showControls, which clears both lists and refills them from the record;
// without the items they would come back empty.
PreferenceControls frmPreferences::controls() const {
  PreferenceControls shown;
  shown.colorButtons = colors_;
  shown.chkRowWrap = chkRowWrap->isChecked();
  shown.chkAutoContinuous = chkAutoContinuous->isChecked();
  shown.chkBoost = chkBoost->isChecked();
  for (int i = 0; i < cmbLineWidth->count(); ++i) {
    shown.cmbLineWidthItems.push_back(cmbLineWidth->itemText(i).toStdString());
  }
  shown.cmbLineWidth = cmbLineWidth->currentText().toStdString();
  for (int i = 0; i < cmbHandleSize->count(); ++i) {
    shown.cmbHandleSizeItems.push_back(cmbHandleSize->itemText(i).toStdString());
  }
  shown.cmbHandleSize = cmbHandleSize->currentText().toStdString();
  shown.radFileOptions = -1;
  for (std::size_t i = 0; i < radFileOptions.size(); ++i) {
    if (radFileOptions[i]->isChecked()) shown.radFileOptions = static_cast<int>(i);
  }
  shown.chkMotionControl = chkMotionControl->isChecked();
  return shown;
}

// The red part is in the lowest byte, then green, then blue: 0x0080FF becomes rgb(255, 128, 0). An
// index outside 0 to 11 throws from at.
void frmPreferences::setButtonColor(int index, RgbColor color) {
  colors_.at(static_cast<std::size_t>(index)) = color;
  btnColorSelect.at(static_cast<std::size_t>(index))
      ->setStyleSheet(QString("background-color: rgb(%1, %2, %3);")
                          .arg(color & 0xFF)
                          .arg((color >> 8) & 0xFF)
                          .arg((color >> 16) & 0xFF));
}

void frmPreferences::btnColorSelect_Click(int index) {
  const auto chosen = chooseColor(buttonColor(index));
  // An empty result keeps the old colour. A chosen one changes only the working copy, which
  // reaches the settings through btnOK_Click.
  if (chosen) setButtonColor(index, *chosen);
}

void frmPreferences::restoreDefaults(bool farnolia, bool lintavo, bool printExport) {
  // The defaults go into the settings in force right away, not just into the window, which is why
  // reject has to restore the snapshot. The record starts from controls so that fields
  // preferencesToWindow does not fill keep what the window shows.
  setDefaultPreferences(farnolia, lintavo, printExport);
  PreferenceControls shown = controls();
  preferencesToWindow(shown);
  showControls(shown);
}

void frmPreferences::chkMotionControl_Click() {
  // Compared with the value the program is running with: changing the tick asks for a restart, and
  // changing it back does not.
  if (chkMotionControl->isChecked() != (MOTIONCONTROLBYPASS != 0)) {
    askUser("Farnolia", "Complete setting your preferences, then re-start Farnolia", "OK",
            "Cancel", "");
  }
}

void frmPreferences::btnOK_Click() {
  const PreferenceControls chosen = controls();
  std::string error;
  // A failed save is reported but does not keep the window open: the colours are still applied and
  // the dialog is accepted.
  if (!preferencesFromWindow(chosen, &error)) {
    warnUser("Preferences Not Saved", notSavedText(chosen.chkMotionControl, error));
  }
  // Takes no arguments, so it has to follow preferencesFromWindow, which hands over the window's
  // values.
  applyPatternColors();
  accept();
}

void frmPreferences::reject() {
  // The settings go back before the base class closes the dialog; without the call to
  // QDialog::reject the window would stay open.
  putPreferencesInForce(inForceWhenOpened_);
  cleanPatternThumbs();
  QDialog::reject();
}

void frmPreferences::showStatus(const std::string& text, const std::string& status) {
  lblStatus->setText(qText(text));
  // Any other status changes the text and leaves the frame shown or hidden as it was.
  if (status == "Show") fraStatus->show();
  if (status == "Close") fraStatus->hide();
  // Paints at once, so the text appears even if the caller stays busy and does not return to the
  // event loop.
  repaint();
}

void showPreferencesWindow(QWidget* owner) {
  frmPreferences window(owner);
  showModal(window);
}

}  // namespace farnolia
