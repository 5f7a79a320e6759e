#include "quilt/frm_farnolia.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/picture_box.h"
#include "quilt/quilt_layout.h"
#include "quilt/quilt_window.h"
#include "quilt/row_ripple.h"

namespace farnolia {

int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

namespace {

void placeTwips(QWidget* widget, double left, double top, double width, double height) {
  widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                      twipsToPixels(height));
}

void showAt(QWidget* widget, const ControlPlace& place) {
  placeTwips(widget, place.Left, place.Top, place.Width, place.Height);
  widget->setVisible(place.Visible);
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

void showText(QLabel* label, const std::string& text) { label->setText(qText(text)); }

void showText(QLineEdit* box, const std::string& text) {
  if (box->text() != qText(text)) box->setText(qText(text));
}

void showList(QComboBox* box, const ComboControl& list) {
  const QSignalBlocker quiet(box);
  QStringList items;
  for (const std::string& item : list.List) items << qText(item);
  QStringList shown;
  for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
  if (shown != items) {
    box->clear();
    box->addItems(items);
  }
  box->setCurrentIndex(box->findText(qText(list.Text)));
  box->setVisible(list.Visible);
}

QLabel* label(QWidget* parent, const char* text, double left, double top, double width) {
  auto* caption = new QLabel(QString::fromUtf8(text), parent);
  placeTwips(caption, left, top, width, 255);
  return caption;
}

template <class Widget>
Widget* named(Widget* widget, const QString& name, const char* toolTip = nullptr) {
  widget->setObjectName(name);
  if (toolTip) widget->setToolTip(QString::fromUtf8(toolTip));
  return widget;
}

// Runs a handler so that nothing it throws leaves the event.
template <class Handler>
void guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception&) {
  }
}

constexpr const char* kCornerTips[4] = {"Select/Unselect All", "Sselect/unelect border blocks",
                                       "Checkerboard Select", "Invert Select"};

}  // namespace

frmFarnolia::frmFarnolia(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmFarnolia"));
  setWindowTitle(QStringLiteral("Farnolia"));
  createToolColumn();
  createQuiltFrame();
  createBlockControls();
  picZoom = named(new PictureBox(this), QStringLiteral("picZoom"));

  fillFeatureList();
  quiltWindow.picQuilt.bind(&picQuilt->picture());
  quiltWindow.picZoom.bind(&picZoom->picture());
  quiltWindow.picPattern.bind(&picPattern->picture());
  connectHandlers();
  setQuiltWindowChangeHandler([this] { showQuiltWindowState(); });

  resize(twipsToPixels(kMainWindowDesignWidth - kWindowFrameTwipsX),
         twipsToPixels(kMainWindowDesignHeight - kWindowFrameTwipsY));
  showQuiltWindowState();
}

frmFarnolia::~frmFarnolia() {
  setQuiltWindowChangeHandler(nullptr);
  quiltWindow.picQuilt.bind(nullptr);
  quiltWindow.picZoom.bind(nullptr);
  quiltWindow.picPattern.bind(nullptr);
}

void frmFarnolia::fillFeatureList() {
  ComboControl& features = quiltWindow.cmbFeatures;
  features.List = {"None", "Repeat Pattern", "Triangle Blocks", "Row Rippling"};
  features.Text = "None";
}

void frmFarnolia::createToolColumn() {
  fraAll = named(new QFrame(this), QStringLiteral("fraAll"));

  fraQuickLayout = named(new QGroupBox(QStringLiteral("Quick Layout"), fraAll),
                         QStringLiteral("fraQuickLayout"));
  placeTwips(fraQuickLayout, 0, 0, 2650, 1150);
  label(fraQuickLayout, "Quilt H x W:", 90, 300, 1230);
  txtQuiltHeight = named(label(fraQuickLayout, "", 1330, 300, 480), QStringLiteral("txtQuiltHeight"));
  label(fraQuickLayout, "x", 1815, 300, 150);
  txtQuiltWidth = named(label(fraQuickLayout, "", 1965, 300, 450), QStringLiteral("txtQuiltWidth"));
  label(fraQuickLayout, "in", 2420, 300, 210);
  label(fraQuickLayout, "Block H x W:", 90, 700, 1230);
  txtBlockHeight = named(label(fraQuickLayout, "", 1330, 700, 480), QStringLiteral("txtBlockHeight"));
  label(fraQuickLayout, "x", 1815, 700, 150);
  txtBlockWidth = named(label(fraQuickLayout, "", 1965, 700, 450), QStringLiteral("txtBlockWidth"));
  label(fraQuickLayout, "in", 2420, 700, 210);

  QuiltProgressBar = named(new QProgressBar(fraAll), QStringLiteral("QuiltProgressBar"));
  QuiltProgressBar->setRange(0, 100);
  QuiltProgressBar->setTextVisible(false);
  placeTwips(QuiltProgressBar, 0, 1230, 2650, 240);

  fraQuiltSetup = named(new QGroupBox(QStringLiteral("Quilt Files"), fraAll),
                        QStringLiteral("fraQuiltSetup"));
  placeTwips(fraQuiltSetup, 0, 1560, 2650, 840);
  txtQuiltName = named(new QLineEdit(fraQuiltSetup), QStringLiteral("txtQuiltName"), "Quilt file name");
  placeTwips(txtQuiltName, 120, 360, 2410, 360);

  fraPatternSelection = named(new QGroupBox(QStringLiteral("Pattern Selection"), fraAll),
                              QStringLiteral("fraPatternSelection"));
  placeTwips(fraPatternSelection, 0, 2490, 2650, 2880);
  txtPatternName = named(new QLineEdit(fraPatternSelection), QStringLiteral("txtPatternName"),
                         "Pattern file name");
  placeTwips(txtPatternName, 120, 360, 2410, 360);
  picPattern = named(new PictureBox(fraPatternSelection), QStringLiteral("picPattern"),
                     "Pattern viewer");
  placeTwips(picPattern, 425, 840, 1800, 1800);

  fraQuiltMisc = named(new QGroupBox(QStringLiteral("Advanced Tools"), fraAll),
                       QStringLiteral("fraQuiltMisc"));
  placeTwips(fraQuiltMisc, 0, 5460, 2650, 1400);
  cmbFeatures = named(new QComboBox(fraQuiltMisc), QStringLiteral("cmbFeatures"),
                      "Advanced Tools menu");
  placeTwips(cmbFeatures, 120, 360, 2410, 360);
  chkZoom = named(new QPushButton(QStringLiteral("Zoom"), fraQuiltMisc), QStringLiteral("chkZoom"),
                  "Zooms into selected blocks and out to entire quilt");
  chkZoom->setCheckable(true);
  placeTwips(chkZoom, 120, 840, 1100, 400);
}

void frmFarnolia::createQuiltFrame() {
  fraQuiltPic = named(new QFrame(this), QStringLiteral("fraQuiltPic"));
  picQuilt = named(new PictureBox(fraQuiltPic), QStringLiteral("picQuilt"));
  for (int i = 0; i < kMaxQuiltLines; ++i) {
    btnCol[i] = named(new QPushButton(fraQuiltPic), QStringLiteral("btnCol%1").arg(i),
                      "Column Select Button");
    btnRow[i] = named(new QPushButton(fraQuiltPic), QStringLiteral("btnRow%1").arg(i),
                      "Row Select Button");
  }
  for (int i = 0; i < 4; ++i) {
    btnCorner[i] = named(new QPushButton(fraQuiltPic), QStringLiteral("btnCorner%1").arg(i),
                         kCornerTips[i]);
  }
  scrVQlt = named(new QScrollBar(Qt::Vertical, fraQuiltPic), QStringLiteral("scrVQlt"));
  scrHQlt = named(new QScrollBar(Qt::Horizontal, fraQuiltPic), QStringLiteral("scrHQlt"));
  scrVQlt->setEnabled(false);
  scrHQlt->setEnabled(false);
}

void frmFarnolia::createBlockControls() {
  fraQuiltCtls = named(new QGroupBox(this), QStringLiteral("fraQuiltCtls"));

  fraEnvelopes = named(new QGroupBox(QStringLiteral("Row Rippling"), fraQuiltCtls),
                       QStringLiteral("fraEnvelopes"),
                       "Provides shaping of upper and lower edges of selected patterns");
  placeTwips(fraEnvelopes, 5400, 0, 4100, 1150);
  label(fraEnvelopes, "top", 120, 330, 400);
  cmbEnvTop = named(new QComboBox(fraEnvelopes), QStringLiteral("cmbEnvTop"),
                    "Top row ripple pattern menu");
  placeTwips(cmbEnvTop, 560, 300, 1600, 330);
  label(fraEnvelopes, "btm", 120, 730, 400);
  cmbEnvBtm = named(new QComboBox(fraEnvelopes), QStringLiteral("cmbEnvBtm"),
                    "Bottom row ripple menu");
  placeTwips(cmbEnvBtm, 560, 700, 1600, 330);

  fraBlockMerger = named(new QGroupBox(QStringLiteral("Repeat Pattern"), fraQuiltCtls),
                         QStringLiteral("fraBlockMerger"));
  placeTwips(fraBlockMerger, 5400, 0, 4100, 1150);
  fraTriangles = named(new QGroupBox(QStringLiteral("Block Triangles"), fraQuiltCtls),
                       QStringLiteral("fraTriangles"));
  placeTwips(fraTriangles, 5400, 0, 4100, 1150);
}

void frmFarnolia::connectHandlers() {
  connect(chkZoom, &QPushButton::clicked, this, [this](bool ticked) { chkZoom_Click(ticked); });
  connect(cmbFeatures, &QComboBox::textActivated, this,
          [this](const QString& text) { cmbFeatures_Click(text); });
}

void frmFarnolia::showQuiltWindowState() {
  const QuiltWindowControls& state = quiltWindow;
  const ControlPlace& tools = state.fraAll;
  placeTwips(fraAll, tools.Left, tools.Top, tools.Width, tools.Height);
  showAt(fraQuiltCtls, state.fraQuiltCtls);
  showAt(fraQuiltPic, state.fraQuiltPic);
  showAt(fraEnvelopes, state.fraEnvelopes);
  showAt(fraBlockMerger, state.fraBlockMerger);
  showAt(fraTriangles, state.fraTriangles);
  showAt(picQuilt, state.picQuilt);
  showAt(picZoom, state.picZoom);
  for (int i = 0; i < kMaxQuiltLines; ++i) {
    showAt(btnCol[i], state.btnCol[i]);
    showAt(btnRow[i], state.btnRow[i]);
  }
  for (int i = 0; i < 4; ++i) showAt(btnCorner[i], state.btnCorner[i]);
  showAt(scrVQlt, state.scrVQlt);
  showAt(scrHQlt, state.scrHQlt);

  showText(txtQuiltHeight, state.txtQuiltHeight);
  showText(txtQuiltWidth, state.txtQuiltWidth);
  showText(txtBlockHeight, state.txtBlockHeight);
  showText(txtBlockWidth, state.txtBlockWidth);
  showText(txtQuiltName, state.txtQuiltName);
  showText(txtPatternName, state.txtPatternName);
  showList(cmbEnvTop, state.cmbEnvTop);
  showList(cmbEnvBtm, state.cmbEnvBtm);
  showList(cmbFeatures, state.cmbFeatures);
  QuiltProgressBar->setValue(state.QuiltProgressBar.value());
  const QSignalBlocker quiet(chkZoom);
  chkZoom->setChecked(state.chkZoom == 1);
}

void frmFarnolia::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  guarded([this] { Form_Resize(); });
}

void frmFarnolia::Form_Resize() {
  quiltWindow.Width = width() * kTwipsPerPixel + kWindowFrameTwipsX;
  quiltWindow.Height = height() * kTwipsPerPixel + kWindowFrameTwipsY;
  quiltWindow.fraQuiltPic.Visible = false;
  quiltWindow.picZoom.Visible = false;
  arrangeMainWindow();
}

void frmFarnolia::chkZoom_Click(bool ticked) {
  guarded([ticked] {
    quiltWindow.chkZoom = ticked ? 1 : 0;
    chkZoomClick();
  });
}

void frmFarnolia::cmbFeatures_Click(const QString& text) {
  guarded([&text] { selectQuiltFeature(text.toStdString()); });
}

}  // namespace farnolia
