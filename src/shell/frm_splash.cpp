/*
 * Keeps at most one splash window in theSplash: showSplash creates or reuses it, a key or click
 * hides it, and closeSplash deletes it.
 */
#include "shell/frm_splash.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shell/branding.h"

namespace farnolia {

namespace {

// A QPointer turns null when its widget is deleted, so showSplash can tell whether it needs a new
// one.
QPointer<frmSplash> theSplash;

}  // namespace

frmSplash::frmSplash() {
  setObjectName("frmSplash");
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  layout->addWidget(frame);
  auto* inner = new QVBoxLayout(frame);
  lblProductName = new QLabel("Farnolia", frame);
  QFont large = lblProductName->font();
  large.setPointSize(28);
  large.setBold(true);
  lblProductName->setFont(large);
  lblProductName->setAlignment(Qt::AlignCenter);
  lblVersion = new QLabel(QString::fromStdString("Version " + versionText), frame);
  lblVersion->setAlignment(Qt::AlignCenter);
  inner->addWidget(lblProductName);
  inner->addWidget(lblVersion);
  inner->addWidget(new QLabel("Machine quilting", frame), 0, Qt::AlignCenter);
}

// close only hides the window here; the object stays until closeSplash.
void frmSplash::keyPressEvent(QKeyEvent*) { close(); }

void frmSplash::mousePressEvent(QMouseEvent*) { close(); }

void showSplash() {
  if (!theSplash) theSplash = new frmSplash;
  theSplash->show();
  theSplash->repaint();
  // Handles pending window events now, since start-up may not have reached the event loop yet.
  QApplication::processEvents();
}

// Calling it without a splash is harmless: deleting null does nothing.
void closeSplash() {
  // Called from start-up, never from the splash's own events, so it can go at once.
  delete theSplash.data();
}

frmSplash* splashWindow() { return theSplash.data(); }

}  // namespace farnolia
