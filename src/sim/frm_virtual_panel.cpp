#include "sim/frm_virtual_panel.h"

#include "platform/clock.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <exception>

namespace farnolia {

namespace {

constexpr int kRefreshMs = 100;

const char* backlightColour(int backlight) {
  switch (backlight) {
    case 1:
      return "#f4a6a6";
    case 2:
      return "#a6c8f4";
    case 3:
      return "#d2b0f0";
    default:
      return "#8a8f87";
  }
}

QString qtText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The board's font draws the "~" that centres a title by half a character as a narrow blank.
QString titleText(const std::string& title) {
  QString text = qtText(title);
  const qsizetype first = text.indexOf(QRegularExpression("[^ ]"));
  if (first >= 0 && text[first] == '~') text[first] = ' ';
  return text;
}

QString limitText(std::uint8_t bits) {
  QStringList names;
  if (bits & kLimitLeft) names << "left";
  if (bits & kLimitRight) names << "right";
  if (bits & kLimitBack) names << "back";
  if (bits & kLimitFront) names << "front";
  return names.isEmpty() ? QString("none") : names.join('+');
}

}  // namespace

void frmVirtualPanel::addPushRow(QGridLayout* grid) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Push carriage:", this));
  struct Arrow {
    Qt::ArrowType type;
    int dx, dy;
    const char* name;
    const char* side;
  };
  const Arrow arrows[4] = {{Qt::LeftArrow, -1, 0, "btnPushLeft", "left"},
                           {Qt::UpArrow, 0, -1, "btnPushBack", "back"},
                           {Qt::DownArrow, 0, 1, "btnPushFront", "front"},
                           {Qt::RightArrow, 1, 0, "btnPushRight", "right"}};
  for (int i = 0; i < 4; ++i) {
    const Arrow& arrow = arrows[i];
    btnPush[i] = new QToolButton(this);
    btnPush[i]->setObjectName(arrow.name);
    btnPush[i]->setArrowType(arrow.type);
    btnPush[i]->setToolTip(QString("Push the carriage %1 by hand (motors off)").arg(arrow.side));
    row->addWidget(btnPush[i]);
    connect(btnPush[i], &QToolButton::clicked, this,
            [this, dx = arrow.dx, dy = arrow.dy] {
              try {
                pushClicked(dx, dy);
              } catch (const std::exception& failure) {
                std::fprintf(stderr, "virtual panel push: %s\n", failure.what());
              }
            });
  }
  cmbPushStep = new QComboBox(this);
  cmbPushStep->setObjectName("cmbPushStep");
  for (const char* step : {"0.1", "1", "10"}) cmbPushStep->addItem(QString(step) + " in", step);
  cmbPushStep->setCurrentIndex(1);
  row->addWidget(cmbPushStep);
  row->addStretch();
  grid->addLayout(row, 5, 0, 1, 3);
}

frmVirtualPanel::frmVirtualPanel(std::shared_ptr<SimMachine> machine, QWidget* parent)
    : QWidget(parent), machine_(std::move(machine)), refreshTimer_(std::make_unique<Timer>()) {
  setWindowTitle("Virtual Front Panel");
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  fraScreen = new QFrame(this);
  fraScreen->setObjectName("fraScreen");
  fraScreen->setFrameShape(QFrame::Box);
  fraScreen->setMinimumSize(320, 280);
  auto* screenGrid = new QGridLayout(fraScreen);
  lblTitle = new QLabel(fraScreen);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setFont(fixed);
  lblTitle->setAlignment(Qt::AlignCenter);
  screenGrid->addWidget(lblTitle, 0, 0, 1, 2);
  for (int i = 0; i < 8; ++i) {
    lblKey[i] = new QLabel(fraScreen);
    lblKey[i]->setObjectName(QString("lblKey%1").arg(i + 1));
    lblKey[i]->setFont(fixed);
    lblKey[i]->setAlignment(i < 4 ? Qt::AlignLeft | Qt::AlignVCenter
                                  : Qt::AlignRight | Qt::AlignVCenter);
    screenGrid->addWidget(lblKey[i], 1 + i % 4, i < 4 ? 0 : 1);
  }
  lblFooter = new QLabel(fraScreen);
  lblFooter->setObjectName("lblFooter");
  lblFooter->setFont(fixed);
  screenGrid->addWidget(lblFooter, 5, 0, 1, 2);
  lblPicture = new QLabel(fraScreen);
  lblPicture->setObjectName("lblPicture");
  lblPicture->setAlignment(Qt::AlignCenter);
  screenGrid->addWidget(lblPicture, 0, 0, 6, 2);

  auto* grid = new QGridLayout(this);
  grid->addWidget(fraScreen, 0, 1, 4, 1);
  for (int i = 0; i < 8; ++i) {
    btnKey[i] = new QPushButton(QString::number(i + 1), this);
    btnKey[i]->setObjectName(QString("btnKey%1").arg(i + 1));
    btnKey[i]->setToolTip(QString("Key %1").arg(i + 1));
    btnKey[i]->setFixedWidth(40);
    grid->addWidget(btnKey[i], i % 4, i < 4 ? 0 : 2);
    connect(btnKey[i], &QPushButton::clicked, this, [this, i] {
      try {
        keyClicked(i + 1);
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "virtual panel key %d: %s\n", i + 1, failure.what());
      }
    });
  }
  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setFont(fixed);
  grid->addWidget(lblStatus, 4, 0, 1, 3);
  addPushRow(grid);

  refreshTimer_->setInterval(kRefreshMs);
  refreshTimer_->onTick([this] { refresh(); });
  refreshTimer_->setEnabled(true);
  refresh();
}

frmVirtualPanel::~frmVirtualPanel() = default;

bool frmVirtualPanel::event(QEvent* event) {
  if (event->type() == QEvent::WindowBlocked) stayUsableOverModalWindow();
  return QWidget::event(event);
}

// A modal window blocks every window that is not its own; the panel becomes the modal window's
// transient child, which leaves it usable (the machine window is modal while the remote display
// runs).
void frmVirtualPanel::stayUsableOverModalWindow() {
  QWindow* modal = QGuiApplication::modalWindow();
  QWindow* own = windowHandle();
  if (modal != nullptr && own != nullptr && modal != own) own->setTransientParent(modal);
}

void frmVirtualPanel::showPicture(const SimScreen& screen) {
  lblPicture->setVisible(screen.pictureShown);
  lblTitle->setVisible(!screen.pictureShown);
  lblFooter->setVisible(!screen.pictureShown);
  for (QLabel* key : lblKey) key->setVisible(!screen.pictureShown);
  if (!screen.pictureShown) return;
  QImage image(SimScreen::kPictureColumns, SimScreen::kPictureRows, QImage::Format_Grayscale8);
  for (int row = 0; row < SimScreen::kPictureRows; ++row) {
    std::uint8_t* line = image.scanLine(row);
    for (int column = 0; column < SimScreen::kPictureColumns; ++column) {
      line[column] = static_cast<std::uint8_t>(
          255 - screen.picture[static_cast<std::size_t>(row) * SimScreen::kPictureColumns + column]);
    }
  }
  lblPicture->setPixmap(QPixmap::fromImage(image.scaled(2 * image.width(), 2 * image.height())));
}

void frmVirtualPanel::keyClicked(int key) {
  if (!machine_->display().pressKey(key)) {
    lblStatus->setText(QString("Key %1: the display board is not open").arg(key));
    return;
  }
  refresh();
}

void frmVirtualPanel::pushClicked(int dx, int dy) {
  const double step = cmbPushStep->currentData().toDouble();
  machine_->motor().pushCarriage(dx * step, dy * step);  // refused while the motors are on
  refresh();
}

std::string frmVirtualPanel::carriageStatus() {
  SimMotorBoard& motor = machine_->motor();
  const auto inches = motor.positionInches();
  const auto counters = motor.motorCounters();
  const auto encoder = motor.encoderCounts();
  char text[256];
  std::snprintf(text, sizeof text,
                "X %.2f in  Y %.2f in  limits %s\nmotor %lld,%lld  encoder %lld,%lld\n"
                "motors %s  head %d %s",
                inches[0], inches[1], limitText(motor.limitBits()).toLatin1().constData(),
                static_cast<long long>(counters[0]), static_cast<long long>(counters[1]),
                static_cast<long long>(encoder[0]), static_cast<long long>(encoder[1]),
                motor.engaged() ? "on" : "off", motor.config().headModel,
                motor.headRunning() ? "sewing" : "stopped");
  return text;
}

void frmVirtualPanel::refresh() {
  const SimScreen& screen = machine_->display().screen();
  fraScreen->setStyleSheet(
      QString("#fraScreen { background: %1; }").arg(backlightColour(screen.backlight)));
  QString title = titleText(screen.title);
  if (title.trimmed().isEmpty() && !screen.firmwareScreen.empty()) {
    title = qtText(screen.firmwareScreen);
  }
  lblTitle->setText(title);
  for (int i = 0; i < 8; ++i) {
    const SimKeyLabel& key = screen.keys[i];
    lblKey[i]->setText(key.enabled ? qtText(key.lines[0] + "\n" + key.lines[1]) : QString("\n"));
    lblKey[i]->setStyleSheet(key.enabled && key.inverted
                                 ? "color: white; background: black;"
                                 : "color: black; background: transparent;");
  }
  lblFooter->setText(qtText(screen.footer));
  showPicture(screen);
  lblStatus->setText(qtText(carriageStatus()));
  const bool pushable = !machine_->motor().engaged();
  for (QToolButton* push : btnPush) push->setEnabled(pushable);
}

}  // namespace farnolia
