#pragma once

// The driver window: shows the installation instructions of the boards' USB access, runs the
// installer when asked, and then lets the user finish. Its close box is refused.

#include <QWidget>

class QCloseEvent;
class QPlainTextEdit;
class QPushButton;

namespace farnolia {

class frmDriverLoad : public QWidget {
  Q_OBJECT

 public:
  explicit frmDriverLoad(QWidget* parent = nullptr);

  QPlainTextEdit* txtInstructions;
  QPushButton* btnLoad;
  QPushButton* btnEnd;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void btnLoad_Click();
  void btnEnd_Click();

  bool finishing_ = false;
};

}  // namespace farnolia
