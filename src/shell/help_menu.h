#pragma once

// The help menu, which lists the HTML help files of the program folder's help/helpResources and
// opens the chosen one in the program's help viewer, and the opening of a web page in the
// browser.

#include <array>
#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QPushButton;

namespace farnolia {

inline constexpr const char* kHelpFileExtension = ".html";

// The folder of the help files, with a trailing separator.
std::string helpFolder();
// The help topics offered: the names of the help folder's files that end in ".html" (in lower
// case), less that ending, in the order the folder listing gives them; at most `limit`.
std::vector<std::string> helpTopics(std::size_t limit);

class frmHelpMenu : public QDialog {
  Q_OBJECT

 public:
  explicit frmHelpMenu(QWidget* owner = nullptr);

  QLabel* lblTitle;
  // One button per topic, captioned with its name; the ones without a topic are hidden.
  std::array<QPushButton*, 10> helpButton{};

  // The window's height: 500 twips below the last button shown, or below the title.
  int heightTwips() const { return heightTwips_; }

  void helpButton_Click(int index);

 private:
  int heightTwips_ = 0;
};

// Shows the help menu modally, centred on the owner when one is given.
void showHelpMenu(QWidget* owner = nullptr);

// Opens the help file in the program's help viewer. Nothing is reported when it cannot be
// opened.
void showHelpFile(const std::string& path);

// Opens the address in the browser; when that fails, says so in an "Internet Access Error"
// message.
void showWebPage(const std::string& address);

}  // namespace farnolia
