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
// The machine side's first help topic; it leads to the others.
inline constexpr const char* kMachineHelpTopic = "Using the Machine";

// The folder of the help files, with a trailing separator.
std::string helpFolder();
// The help topics offered: the names of the help folder's files that end in ".html" (in lower
// case), less that ending, in the order the folder listing gives them; at most `limit`.
std::vector<std::string> helpTopics(std::size_t limit);

class frmHelpMenu : public QDialog {
  Q_OBJECT

 public:
  explicit frmHelpMenu(QWidget* owner = nullptr);

  // Topics a column holds; a second column stands beside the first once it is full.
  static constexpr std::size_t kColumnRows = 10;

  QLabel* lblTitle;
  // One button per topic, captioned with its name, the first ten down the left column and
  // the next ten down the right one; the ones without a topic are hidden.
  std::array<QPushButton*, 2 * kColumnRows> helpButton{};

  // The window's height: 500 twips below the lowest button shown, or below the title.
  int heightTwips() const { return heightTwips_; }
  // One column wide, or two when more topics than one column holds are offered.
  int widthTwips() const { return widthTwips_; }

  void helpButton_Click(int index);

 private:
  int heightTwips_ = 0;
  int widthTwips_ = 0;
};

// Shows the help menu modally, centred on the owner when one is given.
void showHelpMenu(QWidget* owner = nullptr);

// Opens the help file in the program's help viewer. Nothing is reported when it cannot be
// opened.
void showHelpFile(const std::string& path);

// Opens the address in the browser; when that fails, says so in an "Internet Access Error"
// message.
void showWebPage(const std::string& address);

// Help > Updates: opens the maker's updates page (updatesPageAddress) in the browser; while no
// address is set it says so instead.
void showUpdatesPage();
inline constexpr const char* kNoUpdatesPageText =
    "No update address is configured. The maker's updates page can be set as UpdatesPage in "
    "supt/auxfiles/branding.xml of the program folder.";

}  // namespace farnolia
