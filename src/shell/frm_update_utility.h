#pragma once

// The update status window: a heading above the list of progress lines of an update package or
// an old-installation transfer. It shows the status list of instruction_list.h while it is open.

#include "shell/instruction_list.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace farnolia {

class frmUpdateUtility : public QWidget, public UpdateStatusView {
  Q_OBJECT

 public:
  explicit frmUpdateUtility(QWidget* parent = nullptr);
  ~frmUpdateUtility() override;

  void showHeading(const std::string& heading) override;
  void showList(const std::string& text) override;
  void appendListLine(const std::string& line) override;

  QLabel* lblUpdateStatus;
  QPlainTextEdit* txtFiles;
};

// The window while it is shown by showUpdateStatusWindow, else nullptr.
frmUpdateUtility* updateStatusWindow();

}  // namespace farnolia
