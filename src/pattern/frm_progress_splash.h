#pragma once

// A small centred window with a message above a progress bar, shown while long work runs.
// showProgressSplash / closeProgressSplash (helpers.h) open and close it; the caller sets
// prgBar's value itself as the work proceeds.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace farnolia {

class frmProgressSplash : public QDialog {
  Q_OBJECT

 public:
  frmProgressSplash();

  QLabel* lblMessage;
  QProgressBar* prgBar;
};

// The open splash window, or null.
frmProgressSplash* progressSplash();

}  // namespace farnolia
