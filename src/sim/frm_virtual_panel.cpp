/*
 * Shows a simulated machine's display, keys and carriage status in one window, and turns clicks
 * into calls on its boards. State flows one way: refresh() reads the boards, hands the screen to
 * the display face and rewrites the status text, and it runs from the timer, from held pauses and
 * after clicks. The face measures its fixed font once, and the text, the inverted labels and the
 * key buttons are all placed from those measurements, so they stay level with one another. The
 * placement function at the end stands apart and works on plain rectangles.
 */
#include "sim/frm_virtual_panel.h"

#include "platform/clock.h"
#include "platform/modal.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QBoxLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <exception>

namespace farnolia {

namespace {

constexpr int kRefreshMs = 100;

// Values outside 1 to 3, the 0 of a dark display among them, get the grey of an unlit panel.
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

// Latin-1 turns one byte into exactly one character, so a column number of the board's row is also
// an index into the QString. paintText cuts labels out by column and relies on this.
QString qtText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kFaceMargin = 8;
// In percent: 150 makes the characters half as wide again.
constexpr int kFontStretch = 150;
constexpr int kKeyWidth = 40;
constexpr int kKeyGap = 6;

// How much of `keepClear` the rectangle covers, in square pixels.
std::int64_t coveredArea(const QRect& place, const std::vector<QRect>& keepClear) {
  // Parts that overlap one another are counted separately, so the sum can exceed the area of the
  // rectangle itself. The product is widened to 64 bits before the multiplication.
  std::int64_t area = 0;
  for (const QRect& part : keepClear) {
    const QRect covered = place.intersected(part);
    if (!covered.isEmpty()) area += static_cast<std::int64_t>(covered.width()) * covered.height();
  }
  return area;
}

// The places of a scan along one axis, from `first` to `last` (either order): every `step`
// pixels, `last`, and the places flush with an edge of a part (`edges`) that lie between.
std::vector<int> scanSteps(int first, int last, int step, const std::vector<int>& edges) {
  // From 100 to 80 by 8 this gives 100, 92, 84 and then 80; an edge at 90 is appended after them.
  // The list is therefore not sorted and may hold a place twice, which costs the caller only a
  // repeated look. With first equal to last the loop does not run and the one place remains.
  std::vector<int> steps;
  const int direction = last >= first ? 1 : -1;
  for (int at = first; direction * (last - at) > 0; at += direction * step) steps.push_back(at);
  steps.push_back(last);
  for (const int edge : edges) {
    if (std::min(first, last) <= edge && edge <= std::max(first, last)) steps.push_back(edge);
  }
  return steps;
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
  // Left and back are the negative directions, because the switches on those sides stand at
  // position 0 of their axes.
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
    // The directions are captured by value: the array they come from is gone by the time a button
    // is clicked.
    connect(btnPush[i], &QToolButton::clicked, this,
            [this, dx = arrow.dx, dy = arrow.dy] {
              // An exception must not pass through Qt's signal delivery, so it ends here as a line
              // on stderr.
              try {
                pushClicked(dx, dy);
              } catch (const std::exception& failure) {
                std::fprintf(stderr, "virtual panel push: %s\n", failure.what());
              }
            });
  }
  cmbPushStep = new QComboBox(this);
  cmbPushStep->setObjectName("cmbPushStep");
  // The item's data holds the bare number as text, which pushClicked turns into a double; the
  // visible text adds the unit.
  for (const char* step : {"0.1", "1", "10"}) cmbPushStep->addItem(QString(step) + " in", step);
  cmbPushStep->setCurrentIndex(1);
  row->addWidget(cmbPushStep);
  row->addStretch();
  grid->addLayout(row, 5, 0, 1, 3);
}

// The widgets come first and the timer, the pause watch and the first refresh last, because
// refresh() writes to the display, the status label and the push buttons without checking that
// they exist.
frmVirtualPanel::frmVirtualPanel(std::shared_ptr<SimMachine> machine, QWidget* parent)
    : QWidget(parent), machine_(std::move(machine)), refreshTimer_(std::make_unique<Timer>()) {
  setWindowTitle("Virtual Front Panel");
  // The panel belongs to the machine, not to the program's windows: quitting the program (its
  // last window closed) ends it with the panel open, and the panel goes with it.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The machine window is modal while the remote display runs, and messages come over it.
  keepUsableOverModalWindows(*this);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  // This widget has no layout of its own: placeKeys sets the geometry of the display and the
  // buttons by hand and fixes the size of the whole.
  fraKeys = new QWidget(this);
  fraKeys->setObjectName("fraKeys");
  picDisplay = new SimDisplayFace(fraKeys);
  picDisplay->setObjectName("picDisplay");
  for (int i = 0; i < 8; ++i) {
    btnKey[i] = new QPushButton(QString::number(i + 1), fraKeys);
    btnKey[i]->setObjectName(QString("btnKey%1").arg(i + 1));
    btnKey[i]->setToolTip(QString("Key %1").arg(i + 1));
    connect(btnKey[i], &QPushButton::clicked, this, [this, i] {
      try {
        keyClicked(i + 1);
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "virtual panel key %d: %s\n", i + 1, failure.what());
      }
    });
  }
  placeKeys();

  auto* grid = new QGridLayout(this);
  grid->addWidget(fraKeys, 0, 0, 4, 3, Qt::AlignHCenter);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setFont(fixed);
  grid->addWidget(lblStatus, 4, 0, 1, 3);
  addPushRow(grid);

  refreshTimer_->setInterval(kRefreshMs);
  refreshTimer_->onTick([this] { refresh(); });
  refreshTimer_->setEnabled(true);
  // The program holds the thread in its fixed pauses (the head's stop among them): the panel
  // still shows what the boards do meanwhile.
  pauseWatch_ = std::make_unique<HeldPauseWatch>([this] { refresh(); });
  // Fills the window now instead of leaving it blank until the first tick.
  refresh();
}

// Each key stands at the outer side of the display, level with the rows of its label.
void frmVirtualPanel::placeKeys() {
  const QSize face = picDisplay->size();
  picDisplay->move(kKeyWidth + kKeyGap, 0);
  for (int key = 1; key <= 8; ++key) {
    const auto [top, bottom] = picDisplay->keySpan(key);
    const int left = key <= 4 ? 0 : kKeyWidth + kKeyGap + face.width() + kKeyGap;
    // Two pixels are taken off at the top and the bottom, so neighbouring buttons, whose spans
    // meet, stay at least 4 pixels apart.
    btnKey[static_cast<std::size_t>(key - 1)]->setGeometry(left, top + 2, kKeyWidth, bottom - top - 4);
  }
  fraKeys->setFixedSize(2 * (kKeyWidth + kKeyGap) + face.width(), face.height());
}

// Defined here and not in the header, where Timer and HeldPauseWatch are only declared: the
// unique_ptr members need the complete types to delete them.
frmVirtualPanel::~frmVirtualPanel() = default;

void frmVirtualPanel::keyClicked(int key) {
  if (!machine_->display().pressKey(key)) {
    lblStatus->setText(QString("Key %1: the display board is not open").arg(key));
    return;
  }
  refresh();
}

void frmVirtualPanel::pushClicked(int dx, int dy) {
  // dx and dy are -1, 0 or 1, so the left arrow with the 0.1 step pushes by -0.1 and 0 inches. The
  // result of the push is not needed, since the refresh shows where the carriage stands either
  // way.
  const double step = cmbPushStep->currentData().toDouble();
  machine_->motor().pushCarriage(dx * step, dy * step);  // refused while the motors are on
  refresh();
}

// Not const, because the motor board's readers first bring the board up to the present, which can
// finish moves and start queued ones.
std::string frmVirtualPanel::carriageStatus() {
  SimMotorBoard& motor = machine_->motor();
  const auto inches = motor.positionInches();
  const auto counters = motor.motorCounters();
  const auto encoder = motor.encoderCounts();
  char text[256];
  // snprintf cuts the text at the buffer's size. The temporary behind constData() lives until the
  // call is over, so its pointer holds that long.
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
  picDisplay->showScreen(machine_->display().screen());
  lblStatus->setText(qtText(carriageStatus()));
  // Greying only mirrors the rule: pushCarriage checks the motors itself, so a click made before
  // this refresh is still refused.
  const bool pushable = !machine_->motor().engaged();
  for (QToolButton* push : btnPush) push->setEnabled(pushable);
}

// ---- The display's face ---------------------------------------------------------------------

// The board's characters are nearly as wide as they are high: the fixed font, widened, fills
// the display's width as its text does.
SimDisplayFace::SimDisplayFace(QWidget* parent)
    : QWidget(parent), font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
  font_.setStretch(kFontStretch);
  // Measured after the stretch is set, as the column width must be that of the widened characters.
  // With columns 12 wide and rows 16 high, the 20 by 15 characters take 240 by 240 pixels and the
  // face, with its margins, 256 by 256.
  const QFontMetrics metrics(font_);
  columnWidth_ = metrics.horizontalAdvance(QLatin1Char('M'));
  rowHeight_ = metrics.height() + 1;
  const QSize text(SimTextLayout::kColumns * columnWidth_, SimTextLayout::kRows * rowHeight_);
  setFixedSize(text + QSize(2 * kFaceMargin, 2 * kFaceMargin));
  textOrigin_ = QPoint(kFaceMargin, kFaceMargin);
}

QRect SimDisplayFace::textRect(int row, int column, int count) const {
  return QRect(textOrigin_.x() + column * columnWidth_, textOrigin_.y() + row * rowHeight_,
               count * columnWidth_, rowHeight_);
}

// The second value is the first pixel past the span, since QRect::bottom() is the last one inside.
// With rows 16 high, key 1 (rows 2 and 3) spans 32 to 80 and key 2 starts at 80. An odd row height
// leaves one pixel between them.
std::pair<int, int> SimDisplayFace::keySpan(int key) const {
  const int row = SimTextLayout::keyRow(key);
  return {textRect(row, 0, 1).top() - rowHeight_ / 2,
          textRect(row + 1, 0, 1).bottom() + 1 + rowHeight_ / 2};
}

void SimDisplayFace::showScreen(const SimScreen& screen) {
  // A full copy, because painting happens later and may be repeated without asking the board
  // again.
  screen_ = screen;
  for (int row = 0; row < SimTextLayout::kRows; ++row) {
    rows_[static_cast<std::size_t>(row)] =
        screen.pictureShown ? QString() : qtText(screen.rows[static_cast<std::size_t>(row)]);
  }
  // A screen the firmware draws itself is named on the title row.
  QString& title = rows_[SimTextLayout::kTitleRow];
  // Only a blank title row gives way to the firmware screen's name, which is cut to the width of
  // the row.
  if (!screen.pictureShown && title.trimmed().isEmpty() && !screen.firmwareScreen.empty()) {
    title = qtText(screen.firmwareScreen).left(SimTextLayout::kColumns);
  }
  update();
}

void SimDisplayFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(backlightColour(screen_.backlight)));
  painter.setPen(Qt::black);
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so it
  // is made smaller to keep the frame inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (screen_.pictureShown) {
    paintPicture(painter);
  } else {
    paintText(painter);
  }
}

void SimDisplayFace::paintText(QPainter& painter) {
  painter.setFont(font_);
  // drawText takes the baseline and not the top of the line, hence the ascent.
  const int ascent = QFontMetrics(font_).ascent() + 1;
  for (int row = 0; row < SimTextLayout::kRows; ++row) {
    const QRect line = textRect(row, 0, SimTextLayout::kColumns);
    painter.drawText(line.left(), line.top() + ascent, rows_[static_cast<std::size_t>(row)]);
  }
  if (screen_.headerBox) painter.drawRect(textRect(SimTextLayout::kTitleRow, 0, SimTextLayout::kColumns).adjusted(-2, 0, 1, 0));
  for (int key = 1; key <= 8; ++key) {
    const SimKeyLabel& label = screen_.keys[static_cast<std::size_t>(key - 1)];
    // Normal labels are already on the display as part of their rows; only inverted ones are
    // painted over. For key 5 that is columns 11 to 19 of rows 2 and 3.
    if (!label.enabled || !label.inverted) continue;
    for (int line = 0; line < 2; ++line) {
      const int row = SimTextLayout::keyRow(key) + line;
      const int column = SimTextLayout::keyColumn(key);
      const QRect cells = textRect(row, column, SimTextLayout::kLabelWidth);
      painter.fillRect(cells, Qt::black);
      painter.setPen(Qt::white);
      painter.drawText(cells.left(), cells.top() + ascent,
                       rows_[static_cast<std::size_t>(row)].mid(column, SimTextLayout::kLabelWidth));
      painter.setPen(Qt::black);
    }
  }
}

void SimDisplayFace::paintPicture(QPainter& painter) {
  QImage image(SimScreen::kPictureColumns, SimScreen::kPictureRows, QImage::Format_Grayscale8);
  for (int row = 0; row < SimScreen::kPictureRows; ++row) {
    // Written line by line through scanLine, because QImage pads its lines to 4 bytes: 129 columns
    // take 132.
    std::uint8_t* line = image.scanLine(row);
    for (int column = 0; column < SimScreen::kPictureColumns; ++column) {
      // The picture stores darkness and the image brightness, so 0 becomes 255, white.
      line[column] = static_cast<std::uint8_t>(
          255 - screen_.picture[static_cast<std::size_t>(row) * SimScreen::kPictureColumns + column]);
    }
  }
  // On a face of 256 by 256 the room is 240 by 240; the picture of 129 by 128 is scaled to 240 by
  // 238 and centred.
  const QSize shown = image.size().scaled(size().shrunkBy({kFaceMargin, kFaceMargin, kFaceMargin, kFaceMargin}),
                                          Qt::KeepAspectRatio);
  const QPoint at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  painter.drawImage(QRect(at, shown), image);
}

// ---- Placement ------------------------------------------------------------------------------

QRect placeVirtualPanel(const QRect& available, const QSize& panel, const QRect& window,
                        const std::vector<QRect>& keepClear) {
  constexpr int gap = kVirtualPanelGap;
  const auto at = [&](int left, int top) { return QRect(QPoint(left, top), panel); };
  const auto clampedTop = [&](int top) {
    // bottom() + 1 less the height is the lowest top at which the panel still fits. The outer max
    // wins when the panel is higher than the area, so its top edge stays visible.
    return std::max(available.top(), std::min(top, available.bottom() + 1 - panel.height()));
  };
  const auto clampedLeft = [&](int left) {
    return std::max(available.left(), std::min(left, available.right() + 1 - panel.width()));
  };
  // In order of preference. Each place is clamped along one axis only; on the other it may leave
  // the available area, which the contains() test below catches.
  const QRect beside[] = {at(window.right() + 1 + gap, clampedTop(window.top())),
                          at(window.left() - gap - panel.width(), clampedTop(window.top())),
                          at(clampedLeft(window.right() + 1 - panel.width()), window.bottom() + 1 + gap),
                          at(clampedLeft(window.right() + 1 - panel.width()), window.top() - gap - panel.height())};
  for (const QRect& place : beside) {
    if (available.contains(place) && !place.intersects(window) && coveredArea(place, keepClear) == 0) {
      return place;
    }
  }
  // Nearest the window's top right corner, covering as little of its parts as can be.
  QRect best;
  // Starts at the maximum so that the first place scanned is taken in any case, and best is never
  // left empty.
  std::int64_t bestCovered = std::numeric_limits<std::int64_t>::max();
  std::int64_t bestDistance = 0;
  std::vector<int> lefts;
  std::vector<int> tops;
  // The places just before and just after a part, added because a scan in steps of 8 could miss a
  // gap the panel fits exactly.
  for (const QRect& part : keepClear) {
    lefts.insert(lefts.end(), {part.left() - panel.width(), part.right() + 1});
    tops.insert(tops.end(), {part.top() - panel.height(), part.bottom() + 1});
  }
  constexpr int step = 8;
  // Runs from the right edge leftwards and from the top down. For a panel larger than the area the
  // ends change places, which scanSteps allows.
  for (const int left : scanSteps(available.right() + 1 - panel.width(), available.left(), step, lefts)) {
    for (const int top : scanSteps(available.top(), available.bottom() + 1 - panel.height(), step, tops)) {
      const QRect place = at(left, top);
      const std::int64_t covered = coveredArea(place, keepClear);
      const std::int64_t distance =
          std::abs(place.right() - window.right()) + std::abs(top - window.top());
      // Covered area decides first and distance only between equals; on a full tie the place found
      // earlier stays.
      if (covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
        best = place;
        bestCovered = covered;
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace farnolia
