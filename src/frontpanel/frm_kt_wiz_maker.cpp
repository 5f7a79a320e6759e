/*
 * Builds the screen editor's window, carries a screen between its widgets and a ScreenForm, and
 * answers its buttons and lists. Reading, clearing and saving work on a ScreenForm copy taken with
 * form(); reading and clearing put it back with showForm(), so a read that fails leaves the boxes
 * as they were. showLayout() decides which boxes a mode shows and records that mode in mode_, from
 * which form() takes it. The code view lies over the boxes: whether txtCode is hidden is its
 * state, and the screen's own name waits in savedScreenName while it is open.
 */
#include "frontpanel/frm_kt_wiz_maker.h"

#include <exception>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "frontpanel/front_panel.h"
#include "frontpanel/front_panel_link.h"
#include "frontpanel/handler_code.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/safe_application.h"
#include "platform/twips_layout.h"
#include "shell/file_helpers.h"
#include "shell/preferences.h"

namespace farnolia {

namespace {

constexpr const char* kTitle = "Screen Maker";
constexpr const char* kCodeViewName = "ktCONTROLPANELHANDLER";
constexpr const char* kScreenFilter = "Wizard Configuration File (*.txt)|*.txt";
constexpr const char* kBitmapFilter = "Wizard Configuration File (*.bmp)|*.bmp";

// The screen area, in twips: the keys' boxes down both sides, the title above, the footer below.
constexpr double kLeftKeyX = 1620;
constexpr double kRightKeyX = 4320;
// The half-width right column ends where the full-width one does: 5640 + 1335 = 4320 + 2655 =
// 6975.
constexpr double kText2RightKeyX = 5640;
constexpr double kKeyWidth = 2655;
constexpr double kWideKeyWidth = 5259;
constexpr double kHalfKeyWidth = 1335;
constexpr double kScreenRight = kRightKeyX + kKeyWidth;
constexpr double kScreenWidth = kScreenRight - kLeftKeyX;
constexpr double kHeaderY = 420;
constexpr double kKeysY = 780;
constexpr double kKeyPitch = 960;
constexpr double kBoxPitch = 300;
constexpr double kBoxHeight = 285;
constexpr double kFooterY = kKeysY + 4 * kKeyPitch + 60;
// The middle column fits between the half-width keys: the left ones end at 1620 + 1335 = 2955, and
// 3000 + 2595 = 5595 stays short of 5640.
constexpr double kMiddleX = 3000;
constexpr double kMiddleWidth = 2595;
// Twelve lines at this pitch are as high as four keys: 12 x 320 = 4 x 960 = 3840.
constexpr double kMiddlePitch = 320;
// The command column right of the screen area.
constexpr double kCommandX = 8520;
constexpr double kCommandWidth = 3120;
constexpr double kWindowWidth = kCommandX + kCommandWidth + 120;
constexpr double kWindowHeight = 5520;

constexpr const char* kModeCaptions[] = {"Text 1", "Text 2", "Bitmap", "Text 3"};
// Entry i belongs to caption i and to optScreens[i]; the three must keep one order.
constexpr ScreenMode kModeOfButton[] = {ScreenMode::text1, ScreenMode::text2, ScreenMode::bitmap,
                                        ScreenMode::text3};

std::size_t at(int index) { return static_cast<std::size_t>(index); }

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Runs an event's work; an exception is reported and ends only that event.
template <class Work>
void guarded(Work work) {
  // Qt does not support exceptions that leave a slot and pass through its event loop, so both
  // kinds are caught here.
  try {
    work();
  } catch (const std::exception& e) {
    reportUnexpectedError(e.what());
  } catch (...) {
    reportUnexpectedError("unknown error");
  }
}

void say(const std::string& text) { showMessageBox(text, msgbox::kExclamation, kTitle); }

QLineEdit* makeBox(QWidget* parent, const QString& name) {
  // The parent widget owns the box. It is not placed here, since the key boxes change their place
  // with the mode.
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setAutoFillBackground(true);
  return box;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, double x,
                        double y, double width, double height = 375) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  placeTwips(button, x, y, width, height);
  return button;
}

QLabel* makeLabel(QWidget* parent, const QString& caption, double x, double y, double width) {
  auto* label = new QLabel(caption, parent);
  placeTwips(label, x, y, width, kBoxHeight);
  return label;
}

}  // namespace

// Compares the word without regard to case; a word other than the three, such as None or one typed
// by hand, gives white. Blue gives 128 + 128 x 256 + 255 x 65536, which previewBackColor() takes
// apart again in the same byte order.
std::int32_t backLightPreviewColor(const std::string& word) {
  const auto rgb = [](int red, int green, int blue) { return red | (green << 8) | (blue << 16); };
  const std::string lower = QString::fromStdString(word).toLower().toStdString();
  if (lower == "blue") return rgb(128, 128, 255);
  if (lower == "red") return rgb(255, 128, 128);
  if (lower == "magenta") return rgb(255, 128, 255);
  return rgb(255, 255, 255);
}

frmKTWizMaker::frmKTWizMaker() {
  setObjectName(QStringLiteral("frmKTWizMaker"));
  setWindowTitle(QString::fromLatin1(kTitle));
  setFixedSize(twipsToPixels(kWindowWidth), twipsToPixels(kWindowHeight));
  makeKeyBoxes();
  makeScreenBoxes();
  makeCommandBoxes();
  // All widgets must exist before the events are connected and the mode box is filled: adding its
  // first item already emits currentTextChanged, which refreshes the file list and so uses
  // txtScreenName and screenFiles.
  connectEvents();
  // Form_Load: Text 1, the panel's mode, the files of its folder.
  cmbKtMode->addItem(QStringLiteral("KESTRAVA"));
  // The box is not editable, so a mode that is not in its list leaves the first item chosen.
  cmbKtMode->setCurrentText(qs(frontPanel.ktMode()));
  showForm(ScreenForm{});
  refreshFileList();
}

void frmKTWizMaker::makeKeyBoxes() {
  for (int side = 0; side < 2; ++side) {
    const double checkX = side == 0 ? 600 : 7080;
    makeLabel(this, QStringLiteral("En    Inv"), checkX - 60, kHeaderY, 1020);
    for (int row = 0; row < 4; ++row) {
      // Keys 0 to 3 go down the left side and 4 to 7 down the right: side 1, row 2 is key 6,
      // captioned 7. Object names of buttons and check boxes count from 0, those of the text boxes
      // from 1.
      const int key = side * 4 + row;
      const double y = kKeysY + row * kKeyPitch;
      btnAction[at(key)] = makeButton(this, QStringLiteral("btnAction%1").arg(key),
                                      QString::number(key + 1), side == 0 ? 120 : 7980, y, 375);
      chkEn[at(key)] = new QCheckBox(this);
      chkEn[at(key)]->setObjectName(QStringLiteral("chkEn%1").arg(key));
      placeTwips(chkEn[at(key)], checkX, y + 30, 300, 255);
      chkInv[at(key)] = new QCheckBox(this);
      chkInv[at(key)]->setObjectName(QStringLiteral("chkInv%1").arg(key));
      placeTwips(chkInv[at(key)], checkX + 420, y + 30, 300, 255);
      for (int box = 0; box < 3; ++box) {
        txtK[at(key)][at(box)] = makeBox(this, QStringLiteral("txtK%1_%2").arg(key + 1).arg(box));
      }
      txtK[at(key)][0]->setPlaceholderText(QStringLiteral("Text"));
      txtK[at(key)][1]->setPlaceholderText(QStringLiteral("Screen"));
      txtK[at(key)][2]->setPlaceholderText(QStringLiteral("Proc"));
    }
  }
}

void frmKTWizMaker::makeScreenBoxes() {
  txtHeader = makeBox(this, QStringLiteral("txtHeader"));
  txtHeader->setAlignment(Qt::AlignCenter);
  placeTwips(txtHeader, kLeftKeyX, kHeaderY, kScreenWidth, kBoxHeight);
  txtFooter = makeBox(this, QStringLiteral("txtFooter"));
  placeTwips(txtFooter, kLeftKeyX, kFooterY, kScreenWidth, kBoxHeight);
  for (int line = 0; line < 12; ++line) {
    txtMiddle[at(line)] = makeBox(this, QStringLiteral("txtMiddle%1").arg(line));
    placeTwips(txtMiddle[at(line)], kMiddleX, kKeysY + line * kMiddlePitch, kMiddleWidth,
               kBoxHeight);
  }
  picBitMap = new QLabel(this);
  picBitMap->setObjectName(QStringLiteral("picBitMap"));
  picBitMap->setAutoFillBackground(true);
  QPalette white = picBitMap->palette();
  white.setColor(QPalette::Window, Qt::white);
  picBitMap->setPalette(white);
  picBitMap->setAlignment(Qt::AlignCenter);
  // The picture takes the title's and the keys' area, 4680 - 60 - 420 = 4200 twips high, so it
  // ends above the row with the file name.
  placeTwips(picBitMap, kLeftKeyX, kHeaderY, kScreenWidth, kFooterY - 60 - kHeaderY);
  btnReadBitmap =
      makeButton(this, QStringLiteral("btnReadBitmap"), QStringLiteral("..."), kLeftKeyX,
                 kFooterY, 375, kBoxHeight);
  txtBitMapFile = makeBox(this, QStringLiteral("txtBitMapFile"));
  placeTwips(txtBitMapFile, kLeftKeyX + 420, kFooterY, kKeyWidth, kBoxHeight);
  txtCode = new QPlainTextEdit(this);
  txtCode->setObjectName(QStringLiteral("txtCode"));
  txtCode->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtCode->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  placeTwips(txtCode, kLeftKeyX, kHeaderY, kScreenWidth, kFooterY + kBoxHeight - kHeaderY);
  // isHidden() on this box tells the code view's state elsewhere. It follows hide() and show() on
  // the box itself, so it holds even before the window is shown.
  txtCode->hide();
}

void frmKTWizMaker::makeCommandBoxes() {
  cmbKtMode = new QComboBox(this);
  cmbKtMode->setObjectName(QStringLiteral("cmbKtMode"));
  placeTwips(cmbKtMode, kCommandX, 120, kCommandWidth, 315);
  txtScreenName = makeBox(this, QStringLiteral("txtScreenName"));
  txtScreenName->setAlignment(Qt::AlignCenter);
  txtScreenName->setText(QStringLiteral("Screen Name"));
  placeTwips(txtScreenName, kCommandX, 540, kCommandWidth, 315);
  makeLabel(this, QStringLiteral("Handle:"), kCommandX, 960, 720);
  lblHandle = new QLabel(this);
  lblHandle->setObjectName(QStringLiteral("lblHandle"));
  lblHandle->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  placeTwips(lblHandle, kCommandX + 780, 960, 1200, kBoxHeight);
  // A button group is exclusive by default, so checking one mode button releases the others;
  // showForm() relies on this.
  auto* modes = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    optScreens[at(i)] = makeButton(this, QStringLiteral("optScreens%1").arg(i),
                                   QString::fromLatin1(kModeCaptions[i]), kCommandX + i * 785,
                                   1380, 765);
    optScreens[at(i)]->setCheckable(true);
    modes->addButton(optScreens[at(i)], i);
  }
  makeLabel(this, QStringLiteral("Back Light"), kCommandX, 1935, 1080);
  Combo1 = new QComboBox(this);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  // Editable, so that a back light word outside the list can be shown and goes back through form()
  // unchanged.
  Combo1->setEditable(true);
  Combo1->addItems({QStringLiteral("None"), QStringLiteral("Blue"), QStringLiteral("Red"),
                    QStringLiteral("Magenta")});
  placeTwips(Combo1, kCommandX + 1140, 1920, kCommandWidth - 1140, 315);
  screenFiles = new QListWidget(this);
  screenFiles->setObjectName(QStringLiteral("screenFiles"));
  placeTwips(screenFiles, kCommandX, 2400, kCommandWidth, 2040);
  cmdClearAll = makeButton(this, QStringLiteral("cmdClearAll"), QStringLiteral("ClearAll"),
                           kCommandX, 4560, 1000);
  btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("Save"), kCommandX + 1060,
                       4560, 1000);
  btnRead = makeButton(this, QStringLiteral("btnRead"), QStringLiteral("Read"), kCommandX + 2120,
                       4560, 1000);
  cmdMakeCode = makeButton(this, QStringLiteral("cmdMakeCode"), QStringLiteral("Code All"),
                           kCommandX, 4980, 1500);
  btnMakeCodeSingle = makeButton(this, QStringLiteral("btnMakeCodeSingle"),
                                 QStringLiteral("Code Single"), kCommandX + 1620, 4980, 1500);
}

void frmKTWizMaker::connectEvents() {
  const auto on = [this](QPushButton* button, auto work) {
    connect(button, &QPushButton::clicked, this, [work] { guarded(work); });
  };
  connect(cmbKtMode, &QComboBox::currentTextChanged, this,
          [this] { guarded([this] { cmbKtMode_Click(); }); });
  // itemClicked comes from the user's click alone, so the row that refreshFileList() selects does
  // not read a screen. The text signals of the two combo boxes also fire on changes made by code.
  connect(screenFiles, &QListWidget::itemClicked, this,
          [this] { guarded([this] { screenFiles_Click(); }); });
  connect(Combo1, &QComboBox::currentTextChanged, this,
          [this] { guarded([this] { previewBackColor(); }); });
  for (int i = 0; i < 4; ++i) on(optScreens[at(i)], [this, i] { optScreens_Click(i); });
  for (int i = 0; i < 8; ++i) on(btnAction[at(i)], [this, i] { btnAction_Click(i); });
  on(cmdClearAll, [this] { cmdClearAll_Click(); });
  on(btnRead, [this] { btnRead_Click(); });
  on(btnReadBitmap, [this] { btnReadBitmap_Click(); });
  on(btnSave, [this] { btnSave_Click(); });
  // While the code is shown, either button closes it and the filter is not used.
  on(cmdMakeCode, [this] { toggleCodeView(".txt"); });
  on(btnMakeCodeSingle, [this] { toggleCodeView(txtScreenName->text().toStdString()); });
}

std::filesystem::path frmKTWizMaker::resources() const {
  return std::filesystem::path(resourcesFolder(cmbKtMode->currentText().toStdString()));
}

ScreenForm frmKTWizMaker::form() const {
  ScreenForm form;
  form.handle = lblHandle->text().toStdString();
  form.screenName = txtScreenName->text().toStdString();
  // Taken from mode_ and not from the buttons, which have none for ScreenMode::none.
  form.mode = mode_;
  form.backColor = Combo1->currentText().toStdString();
  form.bitmapFile = txtBitMapFile->text().toStdString();
  // Boxes that the current mode hides are read as well, so their text survives a change of mode.
  for (std::size_t key = 0; key < 8; ++key) {
    form.keys[key] = {txtK[key][0]->text().toStdString(), txtK[key][1]->text().toStdString(),
                      txtK[key][2]->text().toStdString()};
    form.enable[key] = chkEn[key]->isChecked();
    form.invert[key] = chkInv[key]->isChecked();
  }
  for (std::size_t line = 0; line < 12; ++line) form.middle[line] = txtMiddle[line]->text().toStdString();
  form.header = txtHeader->text().toStdString();
  form.footer = txtFooter->text().toStdString();
  return form;
}

void frmKTWizMaker::showForm(const ScreenForm& form) {
  lblHandle->setText(qs(form.handle));
  txtScreenName->setText(qs(form.screenName));
  Combo1->setCurrentText(qs(form.backColor));
  // Must be set before showLayout(), which loads the picture named here.
  txtBitMapFile->setText(qs(form.bitmapFile));
  for (std::size_t key = 0; key < 8; ++key) {
    for (std::size_t box = 0; box < 3; ++box) {
      const ScreenKeyBoxes& boxes = form.keys[key];
      txtK[key][box]->setText(qs(box == 0 ? boxes.text : box == 1 ? boxes.screen : boxes.proc));
    }
    chkEn[key]->setChecked(form.enable[key]);
    chkInv[key]->setChecked(form.invert[key]);
  }
  for (std::size_t line = 0; line < 12; ++line) txtMiddle[line]->setText(qs(form.middle[line]));
  txtHeader->setText(qs(form.header));
  txtFooter->setText(qs(form.footer));
  for (std::size_t i = 0; i < 4; ++i) {
    // ScreenMode::none matches no entry, and the button checked before stays checked.
    if (kModeOfButton[i] == form.mode) optScreens[i]->setChecked(true);
  }
  // previewBitmap() leaves the label alone when the name is too short, so the last screen's
  // picture has to go here.
  picBitMap->clear();
  showLayout(form.mode);
}

void frmKTWizMaker::showLayout(ScreenMode mode) {
  mode_ = mode;
  // Everything is hidden first, so each case only has to show what its mode uses.
  for (auto& key : txtK) {
    for (QLineEdit* box : key) box->hide();
  }
  for (QLineEdit* box : txtMiddle) box->hide();
  for (QWidget* widget : {static_cast<QWidget*>(picBitMap), static_cast<QWidget*>(txtBitMapFile),
                          static_cast<QWidget*>(btnReadBitmap), static_cast<QWidget*>(txtHeader),
                          static_cast<QWidget*>(txtFooter)}) {
    widget->hide();
  }
  const auto placeKey = [this](int key, double x, double width) {
    for (int box = 0; box < 3; ++box) {
      QLineEdit* edit = txtK[at(key)][at(box)];
      // Key 5, box 2 is in row 1: y = 780 + 960 + 2 x 300 = 2340.
      placeTwips(edit, x, kKeysY + (key % 4) * kKeyPitch + box * kBoxPitch, width, kBoxHeight);
      edit->show();
    }
  };
  switch (mode) {
    case ScreenMode::text1:
      for (int key = 0; key < 7; ++key) {
        // Seven keys: the fourth key's boxes reach across into the eighth key's place, to 1620 +
        // 5259 = 6879.
        placeKey(key, key < 4 ? kLeftKeyX : kRightKeyX, key == 3 ? kWideKeyWidth : kKeyWidth);
      }
      break;
    case ScreenMode::text2:
      for (int key = 0; key < 8; ++key) {
        placeKey(key, key < 4 ? kLeftKeyX : kText2RightKeyX, kHalfKeyWidth);
      }
      for (QLineEdit* box : txtMiddle) box->show();
      break;
    case ScreenMode::text3:
      for (int key = 0; key < 8; ++key) placeKey(key, key < 4 ? kLeftKeyX : kRightKeyX, kKeyWidth);
      txtHeader->show();
      txtFooter->show();
      break;
    case ScreenMode::bitmap:
      picBitMap->show();
      txtBitMapFile->show();
      btnReadBitmap->show();
      previewBitmap(txtBitMapFile->text().toStdString());
      break;
    case ScreenMode::none:
      break;
  }
  previewBackColor();
}

void frmKTWizMaker::previewBackColor() {
  const std::int32_t rgb = backLightPreviewColor(Combo1->currentText().toStdString());
  const QColor color(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  const auto paint = [&color](QLineEdit* box) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, color);
    box->setPalette(palette);
  };
  for (auto& key : txtK) {
    for (QLineEdit* box : key) paint(box);
  }
  for (QLineEdit* box : txtMiddle) paint(box);
}

void frmKTWizMaker::previewBitmap(const std::string& name) {
  // Four characters or fewer, an empty name among them, leave no stem before an ending like .bmp;
  // no message is shown for them.
  if (name.size() <= 4) return;
  // Only pictures of the resources folder are shown.
  const std::filesystem::path path = resources() / fileNameOf(name);
  QPixmap picture;
  // With no folder the path would be relative and could find a file in the working directory.
  if (resources().empty() || !picture.load(qs(path.string()))) {
    picBitMap->clear();
    say("The picture \"" + fileNameOf(name) + "\" cannot be shown: it is not a picture in " +
        resources().string() + ".");
    return;
  }
  picBitMap->setPixmap(picture.scaled(picBitMap->size(), Qt::KeepAspectRatio));
}

void frmKTWizMaker::refreshFileList() {
  // The text is copied before clear() deletes the items. A selected row counts before the screen
  // name, and it is looked for again by its text.
  const QString selected =
      screenFiles->currentItem() ? screenFiles->currentItem()->text() : txtScreenName->text();
  screenFiles->clear();
  if (resources().empty()) return;
  for (const std::string& name : screenFileNames(resources())) {
    screenFiles->addItem(qs(name));
    if (qs(name) == selected) screenFiles->setCurrentRow(screenFiles->count() - 1);
  }
}

void frmKTWizMaker::readScreen(const std::string& typedName) {
  // A screen read while the code is shown must not be saved under the name kept for it.
  if (!txtCode->isHidden()) toggleCodeView({});
  const ScreenFileName name = screenFileNameOf(typedName);
  if (!name.name) {
    say(name.refusal);
    return;
  }
  // The loader fills a copy, so an error part way leaves the boxes untouched.
  ScreenForm filled = form();
  if (const std::optional<ScreenFileError> error =
          loadScreenIntoForm(resources() / *name.name, filled)) {
    say("The screen file was not read: " + describeScreenFileError(*error));
    return;
  }
  showForm(filled);
}

void frmKTWizMaker::cmbKtMode_Click() { refreshFileList(); }

void frmKTWizMaker::screenFiles_Click() {
  if (const QListWidgetItem* item = screenFiles->currentItem()) {
    readScreen(item->text().toStdString());
  }
}

void frmKTWizMaker::optScreens_Click(int index) {
  optScreens[at(index)]->setChecked(true);
  showLayout(kModeOfButton[index]);
}

void frmKTWizMaker::btnAction_Click(int index) {
  const std::string target = trimmed(txtK[at(index)][1]->text());
  if (!target.empty()) readScreen(target);
}

void frmKTWizMaker::cmdClearAll_Click() {
  // Starting from the current form keeps whatever clearScreenForm() does not reset.
  ScreenForm cleared = form();
  clearScreenForm(cleared);
  showForm(cleared);
}

void frmKTWizMaker::btnRead_Click() {
  const std::string chosen = openFileDialog({"Read KT Wizard Screen", resources().string(),
                                             kScreenFilter, txtScreenName->text().toStdString()});
  if (chosen.empty()) return;
  // Only the file name is passed on, so the screen is read from the resources folder even when the
  // dialog was moved elsewhere.
  readScreen(fileNameOf(chosen));
  refreshFileList();
}

void frmKTWizMaker::btnReadBitmap_Click() {
  const std::string chosen = openFileDialog({"Read Bitmap File", resources().string(),
                                             kBitmapFilter, txtBitMapFile->text().toStdString()});
  if (chosen.empty()) return;
  txtBitMapFile->setText(qs(fileNameOf(chosen)));
  previewBitmap(fileNameOf(chosen));
}

void frmKTWizMaker::btnSave_Click() {
  // The code view has no screen to save.
  if (!txtCode->isHidden() || txtScreenName->text() == QLatin1String(kCodeViewName)) {
    refreshFileList();
    return;
  }
  const std::string chosen = saveFileDialog({"Save KT Wizard Screen", resources().string(),
                                             kScreenFilter, txtScreenName->text().toStdString()});
  if (chosen.empty()) return;
  if (resources().empty()) {
    say("The machine mode \"" + cmbKtMode->currentText().toStdString() + "\" has no screen folder.");
    return;
  }
  ScreenForm screen = form();
  // renumberAndSave() can change screen; its handle and name are copied to the boxes only after a
  // successful save.
  const ScreenSaveResult result = renumberAndSave(resources(), fileNameOf(chosen), screen);
  if (!result.saved) {
    say(result.error);
    return;
  }
  lblHandle->setText(qs(screen.handle));
  txtScreenName->setText(qs(screen.screenName));
  // Without a selected row, refreshFileList() goes by the new screen name and selects the file of
  // that name if it is listed.
  screenFiles->setCurrentItem(nullptr);
  refreshFileList();
}

void frmKTWizMaker::toggleCodeView(const std::string& filter) {
  if (!txtCode->isHidden()) {
    txtScreenName->setText(qs(savedScreenName));
    txtCode->hide();
    cmdMakeCode->setText(QStringLiteral("Make Code"));
    return;
  }
  // The code comes from the files in the folder, not from the boxes, so unsaved edits are not in
  // it. An error leaves the boxes and the name as they are.
  const HandlerCode code = makeHandlerCode(resources(), filter);
  if (code.error) {
    say("No code was made: " + describeScreenFileError(*code.error));
    return;
  }
  // Must be kept before the next line overwrites it; closing the view puts it back.
  savedScreenName = txtScreenName->text().toStdString();
  txtScreenName->setText(QString::fromLatin1(kCodeViewName));
  txtCode->setPlainText(qs(code.text));
  txtCode->show();
  txtCode->raise();
  cmdMakeCode->setText(QStringLiteral("Clear Code"));
}

void frmKTWizMaker::closeEvent(QCloseEvent* event) {
  // Accepted first, and the reload is guarded, so the window closes even when the screens fail to
  // load.
  event->accept();
  guarded([] { loadPanelScreens(); });
}

void showScreenMaker() {
  // On the stack: the window and its child widgets are destroyed when showModal() returns.
  frmKTWizMaker window;
  fitOnScreen(window);
  showModal(window);
}

}  // namespace farnolia
