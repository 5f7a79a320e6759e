/*
 * Shows the heading and file list of an update while it runs. The window first copies the text
 * reached so far from updateHeading and updateListText, then registers itself as the update status
 * view, through which later changes can reach it. shownWindow holds the single instance made by
 * showUpdateStatusWindow.
 */
#include "shell/frm_update_utility.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QPointer>

#include "platform/twips_layout.h"

namespace farnolia {

namespace {

// A twip is 1/1440 inch, so at 96 pixels to the inch the window would be 579 by 380 pixels.
constexpr int widthTwips = 8685;
constexpr int heightTwips = 5700;

// Not owned by a static smart pointer: a widget must never outlive the application object.
QPointer<frmUpdateUtility> shownWindow;

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Turns "a\r\nb\r\n" into "a\nb". Only one final line break is dropped; left in, it would show as
// an empty line before the next line appended.
QString listForDisplay(const std::string& text) {
  QString shown = fromUtf8(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  return shown;
}

}  // namespace

frmUpdateUtility::frmUpdateUtility(QWidget* parent)
    : QWidget(parent),
      lblUpdateStatus(new QLabel(this)),
      txtFiles(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("frmUpdateUtility"));
  setWindowTitle(QStringLiteral("Farnolia Update Status Window"));
  setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));

  lblUpdateStatus->setObjectName(QStringLiteral("lblUpdateStatus"));
  QFont headingFont(QStringLiteral("Arial"));
  headingFont.setPointSizeF(9.75);
  headingFont.setBold(true);
  lblUpdateStatus->setFont(headingFont);
  lblUpdateStatus->setAlignment(Qt::AlignCenter);
  lblUpdateStatus->setWordWrap(true);

  txtFiles->setObjectName(QStringLiteral("txtFiles"));
  QFont listFont(QStringLiteral("Arial"));
  listFont.setPointSizeF(8.25);
  txtFiles->setFont(listFont);
  txtFiles->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtFiles->setReadOnly(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblUpdateStatus);
  layout->addWidget(txtFiles, 1);

  lblUpdateStatus->setText(fromUtf8(updateHeading()));
  txtFiles->setPlainText(listForDisplay(updateListText()));
  // Registered last, when both widgets exist and hold their first text.
  setUpdateStatusView(this);
}

frmUpdateUtility::~frmUpdateUtility() {
  // Another window may have registered since; its registration must survive this one's end.
  if (updateStatusView() == this) setUpdateStatusView(nullptr);
}

void frmUpdateUtility::showHeading(const std::string& heading) {
  lblUpdateStatus->setText(fromUtf8(heading));
  // Painted at once, without waiting for the event loop, which a running update may hold up.
  repaint();
}

void frmUpdateUtility::showList(const std::string& text) {
  txtFiles->setPlainText(listForDisplay(text));
}

void frmUpdateUtility::appendListLine(const std::string& line) {
  txtFiles->appendPlainText(fromUtf8(line));
  // Scrolls to the end so that the newest line stays in view.
  txtFiles->verticalScrollBar()->setValue(txtFiles->verticalScrollBar()->maximum());
}

frmUpdateUtility* updateStatusWindow() { return shownWindow.data(); }

void showUpdateStatusWindow() {
  if (!shownWindow) {
    shownWindow = new frmUpdateUtility();
    // Centred only when created, so showing it again leaves it where the user moved it.
    centreOnScreen(*shownWindow);
  }
  shownWindow->show();
  shownWindow->repaint();
}

void closeUpdateStatusWindow() {
  if (!shownWindow) return;
  shownWindow->close();
  // Deleting clears shownWindow, and the destructor withdraws the view; the next show builds a new
  // window.
  delete shownWindow.data();
}

}  // namespace farnolia
