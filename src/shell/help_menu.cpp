/*
 * Offers the .html files of the help folder as buttons in a modal dialog and opens the chosen one
 * in the help viewer. The constructor gets the names from helpTopics, lays the buttons out in one
 * or two columns and sizes the window to fit them. Each topic lives in its button's caption, from
 * which helpButton_Click rebuilds the file path for showHelpFile. The free functions at the end
 * hand help files to the viewer and web addresses to the browser.
 */
#include "shell/help_menu.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>

#include "pattern/helpers.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/help_viewer.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "platform/twips_layout.h"
#include "shell/branding.h"
#include "shell/file_helpers.h"

namespace farnolia {

namespace {

// Layout in twips.
constexpr int kWidth = 4200;
constexpr int kLeft = 300;
constexpr int kColumnWidth = kWidth - 2 * kLeft;
constexpr int kColumnPitch = kColumnWidth + kLeft;
constexpr int kTitleTop = 120;
constexpr int kTitleHeight = 360;
constexpr int kFirstButtonTop = 600;
constexpr int kButtonPitch = 480;
constexpr int kButtonHeight = 400;
constexpr int kBottomMargin = 500;

bool endsWithHelpExtension(const std::string& name) {
  const std::string extension = kHelpFileExtension;
  // The size test must come first: the unsigned subtraction would wrap for a name shorter than the
  // extension.
  return name.size() >= extension.size() &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

std::string helpFolder() {
  return addBackslash(programFolder().string()) + "help/helpResources/";
}

std::vector<std::string> helpTopics(std::size_t limit) {
  int count = 0;
  std::string list = listFolder(helpFolder() + "*.*", false, count);
  std::vector<std::string> topics;
  // The listing separates names with "::", so "a.html::b.txt" gives the one topic "a". Files with
  // another ending are skipped without using up the limit.
  for (std::size_t at = 0; at < list.size() && topics.size() < limit;) {
    auto end = list.find("::", at);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(at, end - at);
    if (endsWithHelpExtension(name)) {
      topics.push_back(name.substr(0, name.size() - std::string(kHelpFileExtension).size()));
    }
    // After the last name, end is list.size(), so this step passes the end of the list and stops
    // the loop.
    at = end + 2;
  }
  return topics;
}

frmHelpMenu::frmHelpMenu(QWidget* owner) : QDialog(owner) {
  setObjectName("frmHelpMenu");
  setWindowTitle("Help Menu");
  const std::vector<std::string> topics = helpTopics(helpButton.size());
  const int columns = topics.size() > kColumnRows ? 2 : 1;
  // One column is 4200 twips wide; a second adds its pitch of 3900, making 8100.
  widthTwips_ = kWidth + (columns - 1) * kColumnPitch;
  lblTitle = new QLabel("Select Help Topic", this);
  lblTitle->setAlignment(Qt::AlignCenter);
  placeTwips(lblTitle, kLeft, kTitleTop, widthTwips_ - 2 * kLeft, kTitleHeight);
  heightTwips_ = kTitleTop + kTitleHeight + kBottomMargin;

  for (std::size_t i = 0; i < helpButton.size(); ++i) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString("helpButton%1").arg(i));
    button->setAutoDefault(false);
    const int left = kLeft + static_cast<int>(i / kColumnRows) * kColumnPitch;
    const int top = kFirstButtonTop + static_cast<int>(i % kColumnRows) * kButtonPitch;
    placeTwips(button, left, top, kColumnWidth, kButtonHeight);
    button->hide();
    helpButton[i] = button;
    if (i < topics.size()) {
      button->setText(QString::fromStdString(topics[i]));
      button->show();
      // The maximum keeps the taller column in charge: with 11 topics, button 9 needs 600 + 9 *
      // 480 + 400 + 500 = 5820, while button 10, at the top of the second column, needs just 1500.
      heightTwips_ = std::max(heightTwips_, top + kButtonHeight + kBottomMargin);
    }
    const int index = static_cast<int>(i);
    connect(button, &QPushButton::clicked, this, [this, index] { helpButton_Click(index); });
  }
  setFixedSize(twipsToPixels(widthTwips_), twipsToPixels(heightTwips_));
}

void frmHelpMenu::helpButton_Click(int index) {
  // The caption doubles as the file name less its extension, so changing how captions are written
  // would break the path built here.
  const std::string caption = helpButton.at(static_cast<std::size_t>(index))->text().toStdString();
  showHelpFile(helpFolder() + caption + kHelpFileExtension);
  accept();
}

void showHelpMenu(QWidget* owner) {
  frmHelpMenu window(owner);
  showModal(window);
}

void showHelpFile(const std::string& path) { openHelpTopic(nativePath(path)); }

void showWebPage(const std::string& address) { browseTo(address); }

void showUpdatesPage() {
  if (updatesPageAddress.empty()) {
    showMessageBox(kNoUpdatesPageText, msgbox::kInformation, "Updates");
    return;
  }
  showWebPage(updatesPageAddress);
}

}  // namespace farnolia
