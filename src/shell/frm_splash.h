#pragma once

// The splash window shown while the program starts: product name and version. A key press or
// a click in it closes it; otherwise start-up closes it.

#include <QDialog>

class QLabel;

namespace farnolia {

class frmSplash : public QDialog {
  Q_OBJECT

 public:
  frmSplash();

  QLabel* lblProductName;
  QLabel* lblVersion;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// Shows the splash without waiting (creating it when needed) and paints it at once.
void showSplash();
void closeSplash();
// The splash while it is up, else null.
frmSplash* splashWindow();

}  // namespace farnolia
