/*
 * Keeps at most one splash window behind a file-level pointer. Showing reuses an open window and
 * only resets its text and bar; closing deletes it and nulls the pointer, so the next show builds
 * a fresh one.
 */
#include "pattern/frm_progress_splash.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "pattern/helpers.h"
#include "platform/twips_layout.h"

namespace farnolia {

namespace {

constexpr int kWidthTwips = 4800;
constexpr int kHeightTwips = 1200;

// Not an owning smart pointer: a window must not outlive the application object at exit.
frmProgressSplash* openSplash = nullptr;

}  // namespace

frmProgressSplash::frmProgressSplash()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lblMessage(new QLabel(this)),
      prgBar(new QProgressBar(this)) {
  setObjectName("frmProgressSplash");
  lblMessage->setObjectName("lblMessage");
  prgBar->setObjectName("prgBar");
  lblMessage->setAlignment(Qt::AlignCenter);
  prgBar->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblMessage);
  layout->addWidget(prgBar);
  setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
}

frmProgressSplash* progressSplash() { return openSplash; }

void showProgressSplash(const std::string& message) {
  if (openSplash == nullptr) openSplash = new frmProgressSplash();
  openSplash->lblMessage->setText(QString::fromStdString(message));
  openSplash->prgBar->setMaximum(20);
  openSplash->prgBar->setMinimum(0);
  openSplash->prgBar->setValue(0);
  centreOnScreen(*openSplash);
  openSplash->show();
  // show() only queues the first paint; repaint() draws at once, because the caller's long work
  // may not return to the event loop.
  openSplash->repaint();
}

void closeProgressSplash() {
  // Deleting null does nothing, so closing without an open window is allowed.
  delete openSplash;
  openSplash = nullptr;
}

}  // namespace farnolia
