#include "shell/help_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/help_viewer.h"
#include "platform/modal.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

void makeHelpFiles(const std::vector<std::string>& names) {
  std::filesystem::create_directories(helpFolder());
  for (const auto& name : names) std::ofstream(helpFolder() + name) << "<html></html>";
}

std::vector<std::string> shownCaptions(const frmHelpMenu& menu) {
  std::vector<std::string> captions;
  for (const QPushButton* button : menu.helpButton) {
    if (!button->isHidden()) captions.push_back(button->text().toStdString());
  }
  return captions;
}

TEST(HelpMenuTest, OffersOnlyTheHtmlFilesAndSizesItselfToThem) {
  struct Row {
    std::vector<std::string> files;
    std::vector<std::string> captions;
    int heightTwips;
  };
  const Row rows[] = {
      {{}, {}, 120 + 360 + 500},
      {{"Quilting.html", "Notes.txt", "Shapes.HTML", "Basics.html"},
       {"Basics", "Quilting"},
       600 + 480 + 400 + 500},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(helpFolder());
    makeHelpFiles(row.files);
    frmHelpMenu menu;
    EXPECT_EQ(shownCaptions(menu), row.captions);
    EXPECT_EQ(menu.heightTwips(), row.heightTwips);
    EXPECT_EQ(menu.height(), static_cast<int>(std::lround(row.heightTwips / 15.0)));
  }
}

TEST(HelpMenuTest, OffersAtMostTenFiles) {
  std::vector<std::string> files;
  for (char c = 'a'; c <= 'l'; ++c) files.push_back(std::string(1, c) + ".html");
  makeHelpFiles(files);
  frmHelpMenu menu;
  const auto captions = shownCaptions(menu);
  ASSERT_EQ(captions.size(), 10u);
  EXPECT_EQ(captions.back(), "j");
}

TEST(HelpMenuTest, AButtonOpensItsTopicInTheHelpViewerAndClosesTheMenu) {
  makeHelpFiles({"Getting Started.html"});
  onModalShown("frmHelpMenu", [](QWidget& window) {
    static_cast<frmHelpMenu&>(window).helpButton[0]->click();
    EXPECT_FALSE(window.isVisible());
  });
  showHelpMenu();
  // No browser or desktop launcher is needed: the viewer is the program's own and outlives
  // the menu.
  EXPECT_TRUE(openedUrls().empty());
  const frmHelpViewer* viewer = helpViewerWindow();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->currentTopic(),
            std::filesystem::path(helpFolder() + "Getting Started.html").lexically_normal());
  closeHelpViewer();
}

TEST(HelpMenuTest, WebPageOpensInTheBrowserOrSaysWhyNot) {
  showWebPage("https://example.org/updates");
  EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://example.org/updates"});

  setUrlOpener([](const std::string&) { return false; });
  dialogs().expectMessage("No browser could open https://example.org/updates", msgbox::kOk,
                          "Internet Access Error");
  showWebPage("https://example.org/updates");
  setUrlOpener([](const std::string& url) {
    openedUrls().push_back(url);
    return true;
  });
}

}  // namespace
}  // namespace farnolia
